/*
 * Builds the skinned password prompt and runs it modally for one document, handing back the typed
 * text only when the prompt closes with OK.
 */
#include "app/password_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

TPasswordForm::TPasswordForm(QWidget *owner) : TBaseForm(owner)
{
    setWindowTitle(QStringLiteral("PasswordForm"));
    resize(330, 130);
    QWidget *body = CreateSkinFrame(QStringLiteral("Password"));

    lb_name = new QLabel(QStringLiteral("Password:"), body);
    lb_name->setObjectName(QStringLiteral("lb_name"));
    lb_name->setGeometry(16, 8, 300, 16);

    rdt_password = new QLineEdit(body);
    rdt_password->setObjectName(QStringLiteral("rdt_password"));
    rdt_password->setGeometry(16, 30, 296, 21);

    rbt_OK = new BitmapButton(body);
    rbt_OK->setObjectName(QStringLiteral("rbt_OK"));
    rbt_OK->setGeometry(182, 64, 61, 22);
    rbt_cancel = new BitmapButton(body);
    rbt_cancel->setObjectName(QStringLiteral("rbt_cancel"));
    rbt_cancel->setGeometry(251, 64, 61, 22);
    // OK and the Return key in the field both end the modal loop with mrOk; Cancel ends it with
    // mrCancel.
    connect(rbt_OK, &QAbstractButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(rbt_cancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(rdt_password, &QLineEdit::returnPressed, this, [this] { SetModalResult(mrOk); });

    LoadFormSkin(this);
    // The skin knows the OK button as rbt_ok; this form's own OK has the same look.
    rbt_OK->setBitmaps(rbt_cancel->upBitmap(), rbt_cancel->downBitmap(), rbt_cancel->hotBitmap());
    rbt_OK->setText(QStringLiteral("OK"));
}

bool AskPasswordFor(QWidget *owner, const QString &fileName, QString &password,
                    const std::function<int(TPasswordForm &form)> &show)
{
    TPasswordForm form(owner);
    // Only the file's name is shown, without its folder.
    form.lb_name->setText(QStringLiteral("Password for ") + QFileInfo(fileName).fileName() + QStringLiteral(" :"));
    // Any result other than mrOk, including closing the window, returns false and leaves password
    // as the caller had it.
    if ((show ? show(form) : form.ShowModal()) != mrOk)
        return false;
    // The form still exists here, since it lives on this function's stack, so its field can be
    // read after the modal loop has ended.
    password = form.rdt_password->text();
    return true;
}
