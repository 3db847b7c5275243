/*
 * Reads and writes the word file of each page. ExportPageWords runs pdfxml once over the span of
 * pages asked for and splits the tool's single XML file into one small XML file per page.
 * LoadPageWords later reads one such file back into a PageWords holding the page size and its word
 * boxes. PageWordsFile derives that file's path from the page's text file, so the writer and every
 * reader agree on where it lives.
 */
#include "engine/import/page_words.h"

#include "common/log.h"
#include "engine/import/pdf_tools.h"
#include "engine/import/tool_limits.h"
#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <sstream>

namespace {

void logLine(const QString &text)
{
    AppLog().Write(QStringLiteral("[Import]: ") + text);
}

// QSaveFile replaces the target only once every byte was written and commit succeeded. A failed
// open or a short write returns false and leaves any earlier file as it was.
bool saveBytes(const QString &fileName, const std::string &bytes)
{
    QSaveFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()) &&
           file.commit();
}

// A page element of the word XML as a word file of its own.
bool savePage(const pugi::xml_node &page, const QString &fileName)
{
    // The page node is deep-copied into a fresh document, so it becomes the root element that
    // LoadPageWords looks for with child("page").
    pugi::xml_document document;
    document.append_copy(page);
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return saveBytes(fileName, out.str());
}

} // namespace

QString PageWordsFile(const QString &pageTextFile)
{
    if (pageTextFile.isEmpty())
        return {};
    const QFileInfo info(pageTextFile);
    const QString suffix = info.suffix();
    // Cuts the suffix and its dot, so "work/page3.txt" becomes "work/page3.words.xml". A path
    // without a suffix, such as "work/page3", just gets ".words.xml" appended.
    const QString base = suffix.isEmpty() ? pageTextFile : pageTextFile.chopped(suffix.size() + 1);
    return base + QStringLiteral(".words.xml");
}

std::optional<PageWords> LoadPageWords(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size is checked before readAll, so an oversized file is never loaded. The log gives
    // megabytes by shifting right 20 bits.
    if (file.size() > MaxPageWordsFileBytes) {
        AppLog().Write(QStringLiteral("The word positions %1 are left out: the file is too large (%2 MB; at most %3 MB "
                                      "are read).")
                           .arg(QDir::toNativeSeparators(fileName))
                           .arg(file.size() >> 20)
                           .arg(MaxPageWordsFileBytes >> 20));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    pugi::xml_document document;
    if (!document.load_buffer(bytes.constData(), size_t(bytes.size())))
        return std::nullopt;
    const pugi::xml_node page = document.child("page");
    PageWords words;
    words.size = QSizeF(page.attribute("width").as_double(), page.attribute("height").as_double());
    // Missing attributes read as 0, and the negated comparisons also reject NaN, so a page without
    // a positive size yields nothing.
    if (!(words.size.width() > 0) || !(words.size.height() > 0))
        return std::nullopt;
    for (const pugi::xml_node word : page.children("word")) {
        const double left = word.attribute("left").as_double();
        const double top = word.attribute("top").as_double();
        // right and bottom default to left and top. A word lacking either therefore has an empty
        // box and is dropped, as are words with whitespace-only text.
        const QRectF box(QPointF(left, top),
                         QPointF(word.attribute("right").as_double(left), word.attribute("bottom").as_double(top)));
        const QString text = QString::fromUtf8(word.child_value()).trimmed();
        if (!text.isEmpty() && box.width() > 0 && box.height() > 0)
            words.words.push_back({text, box});
    }
    return words;
}

int ExportPageWords(const TQuickPDF &pdf, const std::map<int, QString> &targets, const std::atomic_bool *cancel)
{
    // Old word files go before any early return, so a skipped or failed export never leaves an
    // earlier import's words beside the new text.
    for (const auto &[page, target] : targets)
        QFile::remove(target);
    if (targets.empty() || pdf.FileName().isEmpty())
        return 0;
    if (pdf.Tools().pdfxml.isEmpty()) {
        logLine(QStringLiteral("pdfxml is missing: the pages of %1 have no word positions").arg(pdf.FileName()));
        return 0;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        logLine(QStringLiteral("no temporary folder for the word positions of %1").arg(pdf.FileName()));
        return 0;
    }
    const QString output = folder.filePath(QStringLiteral("words.xml"));
    // targets is a map, so these are its lowest and highest pages and the tool covers the whole
    // span. For example, targets {3, 7} runs pages 3 to 7, and pages 4 to 6 are ignored when the
    // output is split.
    const int first = targets.begin()->first;
    const int last = targets.rbegin()->first;
    QStringList arguments{QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"), QString::number(last)};
    RunOptions options;
    options.cancel = cancel;
    ApplyToolLimit(options, OutsideTool::PdfXml, last - first + 1);
    if (!pdf.Password().isEmpty()) {
        // The password goes to the tool's standard input, never onto its command line.
        arguments << QStringLiteral("-upw") << QStringLiteral("-");
        options.input = pdf.Password().toUtf8() + '\n';
    }
    arguments << QStringLiteral("-wordxml") << QFileInfo(pdf.FileName()).absoluteFilePath() << output;
    try {
        if (!RunProcess(pdf.Tools().pdfxml, arguments, true, options).succeeded())
            return 0;
    } catch (const ToolLimitExceeded &) {
        throw;
    } catch (const TovexError &e) {
        logLine(QStringLiteral("the word positions of %1 could not be read: %2").arg(pdf.FileName(), e.message()));
        return 0;
    }

    pugi::xml_document document;
    if (!document.load_file(QFile::encodeName(output).constData())) {
        logLine(QStringLiteral("the word positions of %1 could not be read: the tool's file is damaged")
                    .arg(pdf.FileName()));
        return 0;
    }
    int written = 0;
    for (const pugi::xml_node page : document.child("words").children("page")) {
        // Output pages without a target are skipped. A failed write is logged and the remaining
        // pages are still written.
        const auto target = targets.find(page.attribute("number").as_int());
        if (target == targets.end())
            continue;
        if (savePage(page, target->second))
            ++written;
        else
            logLine(QStringLiteral("cannot write %1").arg(target->second));
    }
    return written;
}
