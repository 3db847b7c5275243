/*
 * Turns the text of a Poppler document into word XML. WriteWordXml opens the target through a
 * QSaveFile and writes the root words element. It hands each page of the clamped range to
 * writePage, which emits one page element with the page size and one word element per usable word
 * box. The target is replaced only when commit succeeds, so a failed write leaves any existing
 * target unchanged.
 */
#include "page_words.h"

#include "common/xml_file.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

#include <algorithm>

namespace pdfwords {

namespace {

// Fixed notation with two decimals, so 612 becomes "612.00".
QString number(double value)
{
    return QString::number(value, 'f', 2);
}

void writePage(QXmlStreamWriter &xml, const Poppler::Page &page, int number)
{
    const QSizeF size = page.pageSizeF();
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("number"), QString::number(number));
    // Qualified because the int parameter named number hides the helper of the same name inside
    // this function.
    xml.writeAttribute(QStringLiteral("width"), pdfwords::number(size.width()));
    xml.writeAttribute(QStringLiteral("height"), pdfwords::number(size.height()));
    for (const std::unique_ptr<Poppler::TextBox> &word : page.textList()) {
        // The text goes through XmlCharsOnly and is trimmed. A word left empty, or whose
        // normalized box has no area, gets no element.
        const QString text = XmlCharsOnly(word->text()).trimmed();
        const QRectF box = word->boundingBox().normalized();
        if (text.isEmpty() || box.isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("word"));
        xml.writeAttribute(QStringLiteral("left"), pdfwords::number(box.left()));
        xml.writeAttribute(QStringLiteral("top"), pdfwords::number(box.top()));
        xml.writeAttribute(QStringLiteral("right"), pdfwords::number(box.right()));
        xml.writeAttribute(QStringLiteral("bottom"), pdfwords::number(box.bottom()));
        xml.writeCharacters(text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

bool WriteWordXml(const Poppler::Document &document, int first, int last, const QString &target, QString &error)
{
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1").arg(target);
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("words"));
    // A last of zero or less means through the final page, and a first below 1 starts at page 1.
    // Example: first 0 and last 0 on a 5-page document write pages 1 to 5, while first 3 and last
    // 9 write pages 3 to 5.
    const int end = last > 0 ? std::min(last, document.numPages()) : document.numPages();
    for (int index = std::max(1, first); index <= end; ++index) {
        // Poppler pages are 0-based while the XML number is 1-based. A page that cannot be loaded
        // is left out.
        if (const std::unique_ptr<Poppler::Page> page = document.page(index - 1))
            writePage(xml, *page, index);
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // A stream error and a failed commit give the same message. Without a commit, QSaveFile
    // discards its temporary file.
    if (xml.hasError() || !file.commit()) {
        error = QStringLiteral("cannot write %1").arg(target);
        return false;
    }
    return true;
}

} // namespace pdfwords
