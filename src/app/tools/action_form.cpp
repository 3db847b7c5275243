/*
 * Builds and runs the link dialog, which offers four exclusive choices: none, a web address with
 * its window, a page number, or an email address. Their values load from and save to the public
 * fields LinkType, Url, Target, Page and Email. showEvent resets the boxes and then loads the
 * fields into them. Apply writes the checked choice back and keeps a short summary, and OK closes
 * the dialog only when Apply succeeds.
 */
#include "app/tools/action_form.h"

#include "app/bitmap_button.h"
#include "app/form_skin.h"
#include "app/ui_language.h"
#include "app/user_dialogs.h"
#include "model/text_limits.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

QString ShortLinkStr(const QString &summary)
{
    constexpr int Longest = 20;
    // A summary longer than 20 characters becomes its first 20 plus three dots, 23 in all; one of
    // exactly 20 stays whole.
    return summary.size() > Longest ? summary.left(Longest) + QStringLiteral("...") : summary;
}

TActionForm::TActionForm(QWidget *owner) : TBaseForm(owner)
{
    setWindowTitle(QStringLiteral("ActionForm"));
    setObjectName(QStringLiteral("ActionForm"));
    resize(293, 199);
    QWidget *body = CreateSkinFrame(QStringLiteral("Link"));

    AddCloseButton(CloseButtonStyle::Tool);

    auto *group = new QButtonGroup(this);
    const auto radio = [&](QRadioButton *&button, const char *name, const QString &text, int top) {
        button = new QRadioButton(text, body);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(14, top, 120, 22);
        group->addButton(button);
    };
    const auto box = [&](QLineEdit *&edit, const char *name, int left, int top, int width) {
        edit = new QLineEdit(body);
        edit->setMaxLength(MaxOtherTextLength);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(left, top, width, 22);
    };
    // Row by row: each choice, with its boxes indented under or beside it.
    radio(rrb_none, "rrb_none", QStringLiteral("None"), 8);
    radio(rrb_link, "rrb_link", QStringLiteral("Hyperlink"), 32);
    box(rdt_link, "rdt_link", 32, 56, 140);
    rcb_link = new QComboBox(body);
    rcb_link->setObjectName(QStringLiteral("rcb_link"));
    rcb_link->addItems({QStringLiteral("New Window"), QStringLiteral("Current Window")});
    rcb_link->setGeometry(178, 56, 100, 22);
    radio(rrb_page, "rrb_page", QStringLiteral("Go to a page"), 82);
    box(rdt_page, "rdt_page", 140, 82, 60);
    radio(rrb_email, "rrb_email", QStringLiteral("Email to"), 108);
    box(rdt_email, "rdt_email", 140, 108, 138);
    rrb_page->setFixedWidth(120);
    rrb_email->setFixedWidth(120);

    rbt_ok = new BitmapButton(body);
    rbt_ok->setObjectName(QStringLiteral("rbt_ok"));
    rbt_ok->setGeometry(203, 136, 75, 24);

    // Typing into a box chooses its link type.
    connect(rdt_link, &QLineEdit::textEdited, rrb_link, [this] { rrb_link->setChecked(true); });
    // textEdited and activated fire only for the user's own changes, so the defaults and loaded
    // values that showEvent sets leave the checked choice alone.
    connect(rcb_link, &QComboBox::activated, rrb_link, [this] { rrb_link->setChecked(true); });
    connect(rdt_page, &QLineEdit::textEdited, rrb_page, [this] { rrb_page->setChecked(true); });
    connect(rdt_email, &QLineEdit::textEdited, rrb_email, [this] { rrb_email->setChecked(true); });
    connect(rbt_ok, &QAbstractButton::clicked, this, &TActionForm::rbt_okClick);
    connect(rbt_close, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Return in any box acts as OK, with the same page check.
    for (QLineEdit *edit : {rdt_link, rdt_page, rdt_email})
        connect(edit, &QLineEdit::returnPressed, this, &TActionForm::rbt_okClick);

    LoadFormSkin(this);
    // Apply with None checked sets LinkType to none and the summary to No Action, so a new form
    // starts with no link.
    rrb_none->setChecked(true);
    Apply();
}

void TActionForm::showEvent(QShowEvent *event)
{
    // Defaults go in first, so the boxes of the other choices never keep text from an earlier
    // showing; LoadControls then overwrites the box for LinkType.
    rrb_none->setChecked(true);
    rdt_link->setText(QStringLiteral("http://"));
    rcb_link->setCurrentIndex(0);
    rdt_page->setText(QStringLiteral("1"));
    rdt_email->clear();
    LoadControls();
    TBaseForm::showEvent(event);
}

void TActionForm::LoadControls()
{
    // Any LinkType other than the three known words, none included, leaves None checked.
    if (LinkType == QStringLiteral("email")) {
        rrb_email->setChecked(true);
        rdt_email->setText(Email);
    } else if (LinkType == QStringLiteral("url")) {
        rrb_link->setChecked(true);
        rdt_link->setText(Url);
        rdt_link->setCursorPosition(0);
        // Only _blank selects New Window; any other target shows Current Window.
        rcb_link->setCurrentIndex(Target == QStringLiteral("_blank") ? 0 : 1);
    } else if (LinkType == QStringLiteral("page")) {
        rrb_page->setChecked(true);
        rdt_page->setText(QString::number(Page));
    } else {
        rrb_none->setChecked(true);
    }
}

bool TActionForm::Apply()
{
    QString summary;
    if (rrb_link->isChecked()) {
        LinkType = QStringLiteral("url");
        Url = rdt_link->text();
        Target = rcb_link->currentIndex() == 0 ? QStringLiteral("_blank") : QStringLiteral("_self");
        // The summary is cut later, and "Link to: " takes 9 of the 20 characters, so only the
        // first 11 characters of the address show.
        summary = QStringLiteral("Link to: ") + Url + QLatin1Char('(') + Target + QLatin1Char(')');
    } else if (rrb_page->isChecked()) {
        LinkType = QStringLiteral("page");
        bool whole = false;
        const int page = rdt_page->text().trimmed().toInt(&whole);
        // Only trimmed whole numbers from 1 up pass: " 12 " gives 12, while 0, 1.5 and abc fail.
        // This is the only choice that can fail.
        if (!whole || page < 1)
            return false;
        Page = page;
        summary = QStringLiteral("Go to Page: ") + QString::number(Page);
    } else if (rrb_email->isChecked()) {
        LinkType = QStringLiteral("email");
        Email = rdt_email->text();
        summary = QStringLiteral("Send to Email: ") + Email;
    } else {
        LinkType = QStringLiteral("none");
        summary = QStringLiteral("No Action");
    }
    m_linkStr = ShortLinkStr(summary);
    return true;
}

void TActionForm::Refresh()
{
    LoadControls();
    // Unlike showEvent, it keeps whatever the other boxes hold and only rebuilds the summary from
    // the fields.
    Apply();
}

void TActionForm::rbt_okClick()
{
    if (!Apply()) {
        // The dialog stays open with the page text selected, so the user can type it again.
        ShowError(this, FormatLangText(QStringLiteral("LANG_LINK_PAGE"), rdt_page->text()));
        rdt_page->setFocus();
        rdt_page->selectAll();
        return;
    }
    SetModalResult(mrOk);
}
