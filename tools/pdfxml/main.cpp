// The link and outline exporter: writes the links of PDF pages, or the document outline, as the
// XML files the import reads.
//
//   pdfxml [-f first] [-l last] [-upw password|-] -linkxml file.pdf links.xml
//   pdfxml file.pdf [-upw password|-] -outlinexml outline.xml
//
// "-upw -" reads the password from the first line of standard input. "-cfg" and "-langcfg" take
// a configuration file that this tool does not need; they are accepted and ignored.
//
// Link file: <links><link><src/><left/><right/><top/><bottom/><page/></link>...</links>, the
// rectangle measured from the page's top left corner in units of a page scaled so that its longer
// side is 800 (the size the import gives a book page). A web link's src is its address, a link
// into the document "#page=" and the page number.
//
// Outline file: <toc><item page="n" value="title">sub-entries</item>...</toc>, page 0 for an
// entry that opens no page.
#include "pdf_open.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QXmlStreamWriter>

namespace {

constexpr double BookPageLongSide = 800.0;

enum ExitCode { Ok = 0, CannotOpen = 1, CannotWrite = 3, BadArguments = 4 };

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
    QString outlineXml;
};

QString parse(const QStringList &arguments, Options &options)
{
    QStringList files;
    bool links = false;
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
    if (links && options.outlineXml.isEmpty() && files.size() == 2) {
        options.pdf = files[0];
        options.linkXml = files[1];
    } else if (!links && !options.outlineXml.isEmpty() && files.size() == 1) {
        options.pdf = files[0];
    } else {
        return QStringLiteral("usage: pdfxml [-f n] [-l n] [-upw pw] -linkxml file.pdf links.xml | "
                              "pdfxml file.pdf [-upw pw] -outlinexml outline.xml");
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
            xml.writeTextElement(QStringLiteral("src"), target);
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
        xml.writeAttribute(QStringLiteral("value"), item.name());
        writeOutlineItems(xml, item.children());
        xml.writeEndElement();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (const QString error = parse(app.arguments().mid(1), options); !error.isEmpty())
        return fail(BadArguments, error);

    QString error;
    const std::unique_ptr<Poppler::Document> document = pdfopen::OpenDocument(options.pdf, options.password, error);
    if (!document)
        return fail(CannotOpen, error);

    const QString target = options.linkXml.isEmpty() ? options.outlineXml : options.linkXml;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(target));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    if (options.linkXml.isEmpty()) {
        xml.writeStartElement(QStringLiteral("toc"));
        writeOutlineItems(xml, document->outline());
        xml.writeEndElement();
    } else {
        writeLinks(xml, *document, options);
    }
    xml.writeEndDocument();
    if (xml.hasError() || !file.commit())
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(target));
    return Ok;
}
