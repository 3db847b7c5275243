/*
 * Fills the book's page template and builds the search index page. HtmlPageValues gathers plain
 * texts from the project, the book and the running program. FillHtmlText escapes and substitutes
 * them, and either fills the analytics block or cuts it out. FillHtmlTemplate reads and writes the
 * files around it.
 */
#include "engine/publish/html_page.h"

#include "common/error.h"
#include "common/paths.h"
#include "common/program_files.h"
#include "engine/publish/text_output.h"
#include "model/book.h"
#include "model/home_page.h"
#include "model/project_settings.h"

#include <QCoreApplication>
#include <QFile>

namespace {

// The markers around the template's analytics block, and the sample account that the real one
// replaces.
const QString GaStart = QStringLiteral("<!-- ga -->");
const QString GaEnd = QStringLiteral("<!-- ga end -->");
const QString GaSample = QStringLiteral("UA-xxxx-yy");

// The account stands inside a script's quoted string: letters, digits and the few signs an
// account uses pass; anything else (a quote, "<", a backslash, a line break) is written as a
// \uXXXX escape, so the value can neither end the string nor close the script.
QString scriptStringText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_') ||
            c == QLatin1Char('.') || c == QLatin1Char(' '))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

THtmlPageValues HtmlPageValues(const TFBProject &project, const TMBook &book)
{
    THtmlPageValues values;
    values.title = project.tag_title;
    values.keywords = project.tag_keywords;
    values.description = project.tag_description;
    // Without an application object there is no program path, and the version stays empty, giving
    // "[Tovex version ] at ...".
    const QString version =
        QCoreApplication::instance() ? GetFileVersionText(QCoreApplication::applicationFilePath(), true) : QString();
    values.homePage = HomePageUrl();
    values.generator = QStringLiteral("[Tovex version %1] at %2").arg(version, values.homePage);
    // Any alpha other than exactly 1.0, such as 0.5, gives "transparent".
    values.wmode = project.background.alpha != 1.0 ? QStringLiteral("transparent") : QStringLiteral("window");
    values.gaAccount = book.gaaccount;
    return values;
}

QString FillHtmlText(const QString &text, const THtmlPageValues &values)
{
    QString result = text;
    const std::pair<const char *, QString> replacements[] = {
        {"###Title###", values.title},
        {"###Keywords###", values.keywords},
        {"###Description###", values.description},
        {"###Generator###", values.generator},
        {"###HomePage###", values.homePage},
        {"###WMODE###", values.wmode},
    };
    // Placeholders are replaced one at a time in the array's order, every occurrence of each.
    for (const auto &[placeholder, value] : replacements)
        result.replace(QLatin1String(placeholder), EscapeHtml(value));

    // An account of only spaces counts as blank.
    if (!values.gaAccount.trimmed().isEmpty()) {
        result.replace(GaSample, scriptStringText(values.gaAccount));
    } else {
        const qsizetype start = result.indexOf(GaStart);
        // The end marker is searched for only after the start marker. With no start, or no end
        // after it, nothing is removed.
        const qsizetype end = start < 0 ? -1 : result.indexOf(GaEnd, start + GaStart.size());
        if (end >= 0)
            result.remove(result.mid(start, end + GaEnd.size() - start));
    }
    return result;
}

void FillHtmlTemplate(const QString &templateFile, const QString &resultFile, const THtmlPageValues &values)
{
    QFile in(templateFile);
    if (!in.exists())
        throw TovexError(QStringLiteral("The page template %1 is missing.").arg(templateFile));
    if (!in.open(QIODevice::ReadOnly))
        throw TovexError(QStringLiteral("Cannot read the page template %1: %2").arg(templateFile, in.errorString()));
    const QString text = QString::fromUtf8(in.readAll());
    // The template is read whole and closed before the result is written, which lets both names be
    // the same file.
    in.close();
    SaveFileBytes(resultFile, CrLfLines(FillHtmlText(text, values)));
}

QStringList SearchIndexLines(const QList<int> &pages)
{
    QStringList lines{QStringLiteral("<html><head><title>Tovex index</title></head><body>")};
    for (const int n : pages) {
        const QString name = SearchPageName(n);
        // The same name serves as link target and link text. Pages {3, 7} give four lines: the
        // opening, two links and the closing.
        lines += QStringLiteral("<a href=\"%1\" target=\"_self\">%1</a><br/>").arg(name);
    }
    lines += QStringLiteral("</body></html>");
    return lines;
}
