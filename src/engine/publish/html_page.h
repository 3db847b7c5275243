// The published book's HTML: the page template's placeholders and the search-engine index page.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TFBProject;
class TMBook;

// The values the page template's placeholders take, as plain text; FillHtmlText escapes them.
struct THtmlPageValues
{
    QString title;       // ###Title###
    QString keywords;    // ###Keywords###
    QString description; // ###Description###
    QString generator;   // ###Generator###
    QString homePage;    // ###HomePage###
    QString wmode;       // ###WMODE###
    QString gaAccount;   // replaces the sample analytics account; blank removes the analytics block
};

// The values of a published book: the project's page tags, the program's version and home page,
// "transparent" for a background that is not fully opaque (else "window"), the book's account.
THtmlPageValues HtmlPageValues(const TFBProject &project, const TMBook &book);

// The page text with every placeholder replaced, case-sensitive, in the order of THtmlPageValues.
// Texts are escaped for HTML (EscapeHtml); the analytics account, which stands in a script's string, keeps only
// characters that cannot end that string or the script. With a blank account the text from the
// first "<!-- ga -->" through the first "<!-- ga end -->" after it is removed wherever it occurs.
QString FillHtmlText(const QString &text, const THtmlPageValues &values);

// Reads templateFile, fills it (FillHtmlText) and writes resultFile in UTF-8 without a byte-order
// mark, every line ended by CR LF, through a temporary file. templateFile and
// resultFile may be the same. Throws TovexError when the template is missing or unreadable or the
// result cannot be written.
void FillHtmlTemplate(const QString &templateFile, const QString &resultFile, const THtmlPageValues &values);

// The lines of the search-engine index page: one link per page_N.html for each page number N of
// pages (the pages that have a search page), in that order, opened in the same frame.
QStringList SearchIndexLines(const QList<int> &pages);
