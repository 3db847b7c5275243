// The password prompt of the document import.
#pragma once

#include "app/base_form.h"

#include <functional>

class BitmapButton;
class QLabel;
class QLineEdit;

// Title "Password", window text "PasswordForm"; lb_name says which document, rdt_password takes the
// password, rbt_OK closes with OK and rbt_cancel with Cancel.
class TPasswordForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *owner = nullptr);

    QLabel *lb_name = nullptr;
    QLineEdit *rdt_password = nullptr;
    BitmapButton *rbt_OK = nullptr;
    BitmapButton *rbt_cancel = nullptr;
};

// Shows a prompt for the document fileName over owner ("Password for <name> :"); true, with password
// set, when it closed with OK. show shows the form modally (tests replace it); empty: ShowModal.
bool AskPasswordFor(QWidget *owner, const QString &fileName, QString &password,
                    const std::function<int(TPasswordForm &form)> &show = {});
