// The link dialog of the page designer: edits an element's link (none, web address, page, e-mail)
// and gives its one-line summary for the properties panel.
#pragma once

#include "app/base_form.h"

class BitmapButton;
class QComboBox;
class QLineEdit;
class QRadioButton;

// Title "Link", client 293 x 199, modal. The properties hold the link; LoadControls shows them,
// Apply takes them (and the summary LinkStr) from the controls.
class TActionForm : public TBaseForm
{
    Q_OBJECT
public:
    explicit TActionForm(QWidget *owner = nullptr);

    QRadioButton *rrb_none = nullptr;
    QRadioButton *rrb_link = nullptr;
    QLineEdit *rdt_link = nullptr;
    QComboBox *rcb_link = nullptr; // "New Window", "Current Window"
    QRadioButton *rrb_page = nullptr;
    QLineEdit *rdt_page = nullptr;
    QRadioButton *rrb_email = nullptr;
    QLineEdit *rdt_email = nullptr;
    BitmapButton *rbt_ok = nullptr;

    // The summary: "No Action", "Link to: <url>(<target>)", "Go to Page: <n>" or
    // "Send to Email: <address>", cut to its first 20 characters and "..." when longer.
    const QString &LinkStr() const { return m_linkStr; }
    QString LinkType = QStringLiteral("none"); // "none", "url", "page" or "email"
    QString Url;
    int Page = 0;
    QString Email;
    QString Target; // "_blank" or "_self"

    // Checks the radio button of LinkType (exact, case-sensitive; anything else is "None") and fills
    // its box from the properties.
    void LoadControls();
    // Sets the properties and LinkStr from the controls. A page text that is not a whole number
    // from 1 up sets LinkType "page", keeps Page and LinkStr, and gives false.
    bool Apply();
    // LoadControls, then Apply: the summary of the link the properties hold.
    void Refresh();

    // OK: Apply, then close with OK; a page that is not a number keeps the dialog open and says so.
    void rbt_okClick();

protected:
    // Each showing starts from "None", "http://", "New Window", page "1" and no address, then shows
    // the properties.
    void showEvent(QShowEvent *event) override;

private:
    QString m_linkStr;
};

// The one-line summary text cut to 20 characters followed by "..." when longer.
QString ShortLinkStr(const QString &summary);
