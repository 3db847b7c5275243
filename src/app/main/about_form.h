// The about box: the program's picture, version and home page. Shown as the splash while the
// main window is created, and modally by the main window's About command.
#pragma once

#include "app/base_form.h"

class QLabel;

// lb_version's text for a four-part version text: from its second character on, without its
// last two characters ("2.0.0.0" gives ".0.0"; the major number is part of the picture).
QString AboutVersionText(const QString &fileVersion);

class TAboutForm : public TBaseForm
{
    Q_OBJECT
public:
    // Borderless, client 490 x 260, centred on the screen (on owner when there is one).
    explicit TAboutForm(QWidget *owner = nullptr);

    // Start-up: stays on top, takes no mouse or keyboard input, and is painted at once.
    void ShowAsSplash();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void pnl_bodyClick();

    QWidget *pnl_body = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *lb_version = nullptr;
};
