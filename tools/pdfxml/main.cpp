// The link and outline exporter: writes the links of PDF pages, or the document outline, as the
// XML files the import reads.
//
//   pdfxml [-f first] [-l last] [-upw password|-] -linkxml file.pdf links.xml
//   pdfxml [-f first] [-l last] [-upw password|-] -linkxml file.pdf folder -pages
//   pdfxml file.pdf [-upw password|-] -outlinexml outline.xml
//   pdfxml [-upw password|-] -pdfinfo file.pdf
//   pdfxml [-f first] [-l last] [-upw password|-] -pdftotext file.pdf target.txt
//   pdfxml [-f first] [-l last] [-upw password|-] -pdftohtml file.pdf Page_n.html
//   pdfxml [-f first] [-l last] [-upw password|-] -wordxml file.pdf words.xml
//
// "-pdfinfo", "-pdftotext" and "-pdftohtml" do for a password-protected document what poppler's
// programs of those names do, without the password on the command line: "-pdfinfo" prints the page
// count and the first page's size as pdfinfo does, "-pdftotext" writes UTF-8 text exactly as
// pdftotext does, "-pdftohtml" writes the page text as Page_n.html (a frameset), Page_n_ind.html
// and Page_ns.html (the content).
//
// "-pages" writes the links of each page of the range as its own file <page>.xml in folder, the
// file "-f page -l page -linkxml" writes: the links of a whole document in one run.
//
// "-upw -" reads the password from the first line of standard input. "-cfg" and "-langcfg" take
// a configuration file that this tool does not need; they are accepted and ignored.
//
// Link file: <links><link><src/><left/><right/><top/><bottom/><page/></link>...</links>, the
// rectangle measured from the page's top left corner in units of a page scaled so that its longer
// side is 800 (the size the import gives a book page). A web link's src is its address, a link
// into the document "#page=" and the page number.
//
// Word file: the words of every page of the range with their boxes (page_words.h), in one run.
//
// Outline file: <toc><item page="n" value="title">sub-entries</item>...</toc>, page 0 for an
// entry that opens no page.
//
// Characters XML cannot hold (control characters in a title, a link address or a word) are left
// out of what is written, so that one of them costs neither its entry nor the rest of the file.
#include "page_words.h"
#include "pdf_open.h"

#include "common/xml_file.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <optional>

namespace {

constexpr double BookPageLongSide = 800.0;

enum ExitCode { Ok = 0, CannotOpen = 1, CannotWrite = 3, BadArguments = 4, BadPageRange = 99 };

enum class Mode { Links, Outline, Info, Text, Html, Words };

int fail(int code, const QString &message)
{
    return pdfopen::Fail("pdfxml", code, message);
}

struct Options
{
    int first = 1;
    int last = 0; // 0: the last page
    QByteArray password;
    QString pdf;
    QString linkXml;
    bool linkFilePerPage = false;
    QString outlineXml;
    Mode mode = Mode::Links;
    QString target; // the text file or the page HTML file
};

QString parse(const QStringList &arguments, Options &options)
{
    QStringList files;
    bool links = false;
    bool words = false;
    std::optional<Mode> popplerMode;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const QString value = hasValue ? arguments[i + 1] : QString();
        bool ok = true;
        if (argument == u"-f") {
            options.first = value.toInt(&ok);
        } else if (argument == u"-l") {
            options.last = value.toInt(&ok);
        } else if (argument == u"-upw") {
            ok = hasValue;
            options.password = pdfopen::PasswordArgument(value);
        } else if (argument == u"-cfg" || argument == u"-langcfg") {
            ok = hasValue;
        } else if (argument == u"-outlinexml") {
            ok = hasValue;
            options.outlineXml = value;
        } else if (argument == u"-linkxml") {
            links = true;
            continue;
        } else if (argument == u"-wordxml") {
            words = true;
            continue;
        } else if (argument == u"-pages") {
            options.linkFilePerPage = true;
            continue;
        } else if (argument == u"-pdfinfo" || argument == u"-pdftotext" || argument == u"-pdftohtml") {
            popplerMode = argument == u"-pdfinfo" ? Mode::Info : argument == u"-pdftotext" ? Mode::Text : Mode::Html;
            continue;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return QStringLiteral("unknown option %1").arg(argument);
        } else {
            files << argument;
            continue;
        }
        if (!ok)
            return QStringLiteral("%1 needs a value").arg(argument);
        ++i;
    }
    if (words && !links && !popplerMode && options.outlineXml.isEmpty() && files.size() == 2) {
        options.mode = Mode::Words;
        options.pdf = files[0];
        options.target = files[1];
    } else if (popplerMode && !links && !words && options.outlineXml.isEmpty() &&
               files.size() == (*popplerMode == Mode::Info ? 1 : 2)) {
        options.mode = *popplerMode;
        options.pdf = files[0];
        options.target = files.value(1);
    } else if (links && !words && !popplerMode && options.outlineXml.isEmpty() && files.size() == 2) {
        // (one link file per page: the second file is their folder)
        options.pdf = files[0];
        options.linkXml = files[1];
    } else if (!links && !words && !popplerMode && !options.outlineXml.isEmpty() && files.size() == 1) {
        options.mode = Mode::Outline;
        options.pdf = files[0];
    } else {
        return QStringLiteral("usage: pdfxml [-f n] [-l n] [-upw pw] -linkxml file.pdf links.xml|folder [-pages] | "
                              "pdfxml file.pdf [-upw pw] -outlinexml outline.xml | "
                              "pdfxml [-upw pw] -pdfinfo file.pdf | "
                              "pdfxml [-f n] [-l n] [-upw pw] -pdftotext|-pdftohtml file.pdf target | "
                              "pdfxml [-f n] [-l n] [-upw pw] -wordxml file.pdf words.xml");
    }
    return {};
}

QString number(double value)
{
    return QString::number(value, 'f', 2);
}

void writeLinks(QXmlStreamWriter &xml, const Poppler::Document &document, const Options &options)
{
    xml.writeStartElement(QStringLiteral("links"));
    const int last = options.last > 0 ? std::min(options.last, document.numPages()) : document.numPages();
    for (int index = std::max(1, options.first); index <= last; ++index) {
        const std::unique_ptr<Poppler::Page> page = document.page(index - 1);
        if (!page)
            continue;
        const QSizeF size = page->pageSizeF();
        const double longSide = std::max(size.width(), size.height());
        if (longSide <= 0)
            continue;
        const double scaleX = size.width() * BookPageLongSide / longSide;
        const double scaleY = size.height() * BookPageLongSide / longSide;
        for (const std::unique_ptr<Poppler::Link> &link : page->links()) {
            QString target;
            if (link->linkType() == Poppler::Link::Browse) {
                target = static_cast<const Poppler::LinkBrowse &>(*link).url();
            } else if (link->linkType() == Poppler::Link::Goto) {
                const auto &jump = static_cast<const Poppler::LinkGoto &>(*link);
                if (jump.isExternal() || jump.destination().pageNumber() < 1)
                    continue;
                target = QStringLiteral("#page=%1").arg(jump.destination().pageNumber());
            } else {
                continue;
            }
            const QRectF area = link->linkArea().normalized(); // 0..1 of the page, from the top left
            xml.writeStartElement(QStringLiteral("link"));
            xml.writeTextElement(QStringLiteral("src"), XmlCharsOnly(target));
            xml.writeTextElement(QStringLiteral("left"), number(area.left() * scaleX));
            xml.writeTextElement(QStringLiteral("right"), number(area.right() * scaleX));
            xml.writeTextElement(QStringLiteral("top"), number(area.top() * scaleY));
            xml.writeTextElement(QStringLiteral("bottom"), number(area.bottom() * scaleY));
            xml.writeTextElement(QStringLiteral("page"), QString::number(index));
            xml.writeEndElement();
        }
    }
    xml.writeEndElement();
}

void writeOutlineItems(QXmlStreamWriter &xml, const QList<Poppler::OutlineItem> &items)
{
    for (const Poppler::OutlineItem &item : items) {
        const QSharedPointer<const Poppler::LinkDestination> destination = item.destination();
        const int page = destination && item.externalFileName().isEmpty() ? std::max(0, destination->pageNumber()) : 0;
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("page"), QString::number(page));
        xml.writeAttribute(QStringLiteral("value"), XmlCharsOnly(item.name()));
        writeOutlineItems(xml, item.children());
        xml.writeEndElement();
    }
}

// ---------------------------------------------------------------------------------------------
// What poppler's own programs do, on poppler's core

std::unique_ptr<PDFDoc> openCore(const Options &options, QString &error)
{
    std::optional<GooString> password;
    if (!options.password.isEmpty())
        password.emplace(options.password.constData());
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(options.pdf).constData()),
                                             password, password);
    if (document->isOk())
        return document;
    // The words pdfinfo uses, which the import tells apart.
    error = document->getErrorCode() == errEncrypted ? QStringLiteral("Incorrect password")
                                                     : QStringLiteral("PDF file is damaged: %1").arg(options.pdf);
    return nullptr;
}

// The page range as pdftotext clamps it; false when it is empty.
bool pageRange(const Options &options, int pageCount, int &first, int &last)
{
    first = std::max(1, options.first);
    last = options.last < 1 || options.last > pageCount ? pageCount : options.last;
    return first <= last;
}

int printInfo(PDFDoc &document)
{
    QTextStream out(stdout);
    out << "Pages:           " << document.getNumPages() << '\n';
    out << "Encrypted:       " << (document.isEncrypted() ? "yes" : "no") << '\n';
    if (document.getNumPages() >= 1) {
        double width = document.getPageCropWidth(1);
        double height = document.getPageCropHeight(1);
        if (document.getPageRotate(1) % 180 != 0)
            std::swap(width, height);
        out << "Page size:       " << QString::asprintf("%g x %g pts", width, height) << '\n';
    }
    return Ok;
}

int writeText(PDFDoc &document, const Options &options)
{
    int first = 0;
    int last = 0;
    if (!pageRange(options, document.getNumPages(), first, last))
        return fail(BadPageRange, QStringLiteral("wrong page range given"));
    TextOutputDev text(QFile::encodeName(options.target).constData(), false, 0, false, false);
    if (!text.isOk())
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(options.target));
    document.displayPages(&text, first, last, 72, 72, 0, true, false, false);
    return Ok;
}

void appendText(void *stream, const char *text, int length)
{
    static_cast<QByteArray *>(stream)->append(text, length);
}

bool saveText(const QString &fileName, const QString &text)
{
    QSaveFile file(fileName);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

int writeHtml(PDFDoc &document, const Options &options)
{
    int first = 0;
    int last = 0;
    if (!pageRange(options, document.getNumPages(), first, last))
        return fail(BadPageRange, QStringLiteral("wrong page range given"));
    const QFileInfo target(options.target);
    const QString base = target.completeBaseName();
    const QString folder = target.absolutePath() + QLatin1Char('/');
    const QString head = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>%1</title>\n"
                                        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/>\n"
                                        "</head>\n");
    QString content = head.arg(QString()) + QStringLiteral("<body>\n");
    QString index = head.arg(QString()) + QStringLiteral("<body>\n");
    for (int page = first; page <= last; ++page) {
        QByteArray bytes;
        {
            TextOutputDev text(appendText, &bytes, false, 0, false);
            if (!text.isOk())
                return fail(CannotWrite, QStringLiteral("cannot read the text of page %1").arg(page));
            document.displayPages(&text, page, page, 72, 72, 0, true, false, false);
        }
        QStringList lines = QString::fromUtf8(bytes).remove(QLatin1Char('\f')).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        content += QStringLiteral("<a name=%1></a>").arg(page);
        for (const QString &line : lines)
            content += line.toHtmlEscaped() + QStringLiteral("<br/>\n");
        content += QStringLiteral("<hr/>\n");
        index += QStringLiteral("<a href=\"%1s.html#%2\" target=\"contents\" >Page %2</a><br/>\n").arg(base).arg(page);
    }
    content += QStringLiteral("</body>\n</html>\n");
    index += QStringLiteral("</body>\n</html>\n");
    const QString frames = head.arg(base.toHtmlEscaped()) +
                           QStringLiteral("<frameset cols=\"100,*\">\n<frame name=\"links\" src=\"%1_ind.html\"/>\n"
                                          "<frame name=\"contents\" src=\"%1s.html\"/>\n</frameset>\n</html>\n")
                               .arg(base.toHtmlEscaped());
    if (!saveText(folder + base + QStringLiteral("s.html"), content) ||
        !saveText(folder + base + QStringLiteral("_ind.html"), index) || !saveText(options.target, frames))
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(options.target));
    return Ok;
}

int runOnCore(const Options &options)
{
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setTextEncoding("UTF-8");
    // poppler's own messages (damage it repairs, fonts it replaces) are not ours to print.
    globalParams->setErrQuiet(true);
    QString error;
    const std::unique_ptr<PDFDoc> document = openCore(options, error);
    if (!document)
        return fail(CannotOpen, error);
    switch (options.mode) {
    case Mode::Info:
        return printInfo(*document);
    case Mode::Text:
        return writeText(*document, options);
    default:
        return writeHtml(*document, options);
    }
}

// The link XML (or the outline XML when no link file is named) written to device.
bool writeXml(QIODevice &device, const Poppler::Document &document, const Options &options)
{
    QXmlStreamWriter xml(&device);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    if (options.linkXml.isEmpty()) {
        xml.writeStartElement(QStringLiteral("toc"));
        writeOutlineItems(xml, document.outline());
        xml.writeEndElement();
    } else {
        writeLinks(xml, document, options);
    }
    xml.writeEndDocument();
    return !xml.hasError();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (const QString error = parse(app.arguments().mid(1), options); !error.isEmpty())
        return fail(BadArguments, error);
    if (options.mode == Mode::Info || options.mode == Mode::Text || options.mode == Mode::Html)
        return runOnCore(options);

    QString error;
    const std::unique_ptr<Poppler::Document> document = pdfopen::OpenDocument(options.pdf, options.password, error);
    if (!document)
        return fail(CannotOpen, error);
    if (options.mode == Mode::Words)
        return pdfwords::WriteWordXml(*document, options.first, options.last, options.target, error)
                   ? Ok
                   : fail(CannotWrite, error);

    if (options.linkFilePerPage) {
        // Files for the caller to read at once: not waited for on the disk, unlike the single file.
        const int last = options.last > 0 ? std::min(options.last, document->numPages()) : document->numPages();
        for (int page = std::max(1, options.first); page <= last; ++page) {
            Options one = options;
            one.first = one.last = page;
            QFile file(QDir(options.linkXml).filePath(QStringLiteral("%1.xml").arg(page)));
            if (!file.open(QIODevice::WriteOnly) || !writeXml(file, *document, one) || !file.flush())
                return fail(CannotWrite, QStringLiteral("cannot write %1").arg(file.fileName()));
        }
        return Ok;
    }
    const QString target = options.linkXml.isEmpty() ? options.outlineXml : options.linkXml;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !writeXml(file, *document, options) || !file.commit())
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(target));
    return Ok;
}
