// PDF files written by hand for the tests of what publishing takes out of a document: pages that
// share their resources, and documents made to hurt a PDF reader (a page tree nested far deeper
// than any real one, a page dragging a long chain of objects, a catalog inside an object stream
// that inflates far beyond its size). Each is small on disk and made in a moment.
#pragma once

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <stdexcept>

// A PDF of objects (object i + 1 is objects[i]), its cross-reference table and a trailer naming
// object 1 the catalog.
inline QByteArray PdfOfObjects(const QList<QByteArray> &objects)
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    offsets.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

inline QByteArray PdfStream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// How the pages of SharedResourcesPdf come to the same resources.
enum class SharedResources {
    Inherited,  // one dictionary, inherited from the page tree
    Dictionary, // one dictionary, named by each page
    Pictures,   // a dictionary of each page's own, naming the same pictures
    Forms,      // a dictionary of each page's own, naming the same forms that draw the pictures
};

// Three pages that draw from the same resources: the first and the last the first picture and text,
// the second a picture and text of its own. The picture's samples and the text carry the marker of
// the pages that draw them (an 8 x 8 grey picture whose 64 samples spell it out). The forms are
// each drawn by the pages of one picture; the first also names the second picture, which it does
// not draw.
inline QByteArray SharedResourcesPdf(SharedResources sharing, const QByteArray &keptMarker,
                                     const QByteArray &leftOutMarker)
{
    const auto samples = [](const QByteArray &marker) { return marker.repeated(64 / marker.size() + 1).left(64); };
    const bool forms = sharing == SharedResources::Forms;
    const auto content = [forms](int picture, const QByteArray &marker) {
        return "q 100 0 0 100 50 80 cm /" + QByteArray(forms ? "Fm" : "Im") + QByteArray::number(picture) +
               " Do Q BT /F1 14 Tf 40 40 Td (" + marker + ") Tj ET";
    };
    const QByteArray pictures = "<< /Font << /F1 9 0 R >> /XObject << /Im1 10 0 R /Im2 11 0 R >> >>";
    QByteArray resources;
    switch (sharing) {
    case SharedResources::Inherited:
        break;
    case SharedResources::Dictionary:
        resources = " /Resources 6 0 R";
        break;
    case SharedResources::Pictures:
        resources = " /Resources " + pictures;
        break;
    case SharedResources::Forms:
        resources = " /Resources << /Font << /F1 9 0 R >> /XObject << /Fm1 12 0 R /Fm2 13 0 R >> >>";
        break;
    }
    const QByteArray picture = "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8";
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << ";
    return PdfOfObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200]" +
            (sharing == SharedResources::Inherited ? QByteArray(" /Resources 6 0 R") : QByteArray()) + " >>",
        "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 7 0 R >>",
        "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 8 0 R >>",
        "<< /Type /Page /Parent 2 0 R" + resources + " /Contents 7 0 R >>",
        pictures,
        PdfStream("", content(1, keptMarker)),
        PdfStream("", content(2, leftOutMarker)),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        PdfStream(picture, samples(keptMarker)),
        PdfStream(picture, samples(leftOutMarker)),
        PdfStream(form + "/Im1 10 0 R /Im2 11 0 R >> >>", "/Im1 Do"),
        PdfStream(form + "/Im2 11 0 R >> >>", "/Im2 Do"),
    });
}

// One page under a page tree depth nodes deep.
inline QByteArray DeepPageTreePdf(int depth)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    const int page = depth + 2;
    for (int node = 2; node < page; ++node)
        objects.append("<< /Type /Pages /Kids [" + QByteArray::number(node + 1) + " 0 R] /Count 1 >>");
    objects.append("<< /Type /Page /Parent " + QByteArray::number(page - 1) +
                   " 0 R /MediaBox [0 0 200 200] /Contents " + QByteArray::number(page + 1) + " 0 R >>");
    objects.append(PdfStream("", "BT /F1 12 Tf 20 100 Td (deep) Tj ET"));
    return PdfOfObjects(objects);
}

// Two pages, the first naming the head of a chain of length objects, each naming the next.
inline QByteArray LongChainPdf(int length)
{
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Chain 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        PdfStream("", "0 0 m 200 200 l S"),
    };
    for (int link = 6; link < 6 + length; ++link)
        objects.append("[" + QByteArray::number(link + 1) + " 0 R]");
    objects.append("null");
    return PdfOfObjects(objects);
}

// One page whose catalog sits in an object stream that inflates to mebibytes MiB: the catalog,
// then zeros. Deflated one mebibyte at a time with a full flush, so that every mebibyte of zeros
// deflates to the same bytes, written once and repeated: made at once however large it inflates.
inline QByteArray InflatingCatalogPdf(int mebibytes)
{
    const QByteArray catalog = "1 0 << /Type /Catalog /Pages 2 0 R >>\n";
    const QByteArray zeros(1 << 20, '\0');
    z_stream deflater{};
    if (deflateInit(&deflater, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib cannot deflate");
    const auto deflated = [&deflater](const QByteArray &input) {
        QByteArray out(int(deflateBound(&deflater, uLong(input.size()))) + 64, '\0');
        deflater.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
        deflater.avail_in = uInt(input.size());
        deflater.next_out = reinterpret_cast<Bytef *>(out.data());
        deflater.avail_out = uInt(out.size());
        if (deflate(&deflater, Z_FULL_FLUSH) != Z_OK || deflater.avail_in != 0)
            throw std::runtime_error("zlib cannot deflate");
        out.truncate(out.size() - qsizetype(deflater.avail_out));
        return out;
    };
    QByteArray stream = deflated(catalog);
    const QByteArray mebibyte = deflated(zeros);
    deflateEnd(&deflater);
    uLong checksum =
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef *>(catalog.constData()), uInt(catalog.size()));
    for (int i = 0; i < mebibytes; ++i) {
        stream += mebibyte;
        checksum = adler32(checksum, reinterpret_cast<const Bytef *>(zeros.constData()), uInt(zeros.size()));
    }
    // The last block: empty, fixed codes, final; then the checksum of all that inflates.
    stream += QByteArray("\x03\x00", 2);
    for (const int shift : {24, 16, 8, 0})
        stream += char((checksum >> shift) & 0xFF);

    // Objects: 1 the catalog (in 5), 2 the page tree, 3 the page, 4 its content, 5 the object
    // stream, 6 the cross-reference stream.
    QByteArray out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects{
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
        PdfStream("", "0 0 m 200 200 l S"),
        PdfStream("/Type /ObjStm /N 1 /First 4 /Filter /FlateDecode", stream),
    };
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(out.size());
        out += QByteArray::number(i + 2) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xrefAt = out.size();
    // Entries of 1 + 4 + 2 bytes: type, then offset or object stream, then generation or index.
    const auto entry = [](int type, quint32 field, quint16 index) {
        QByteArray bytes(1, char(type));
        for (const int shift : {24, 16, 8, 0})
            bytes += char((field >> shift) & 0xFF);
        return bytes + char(index >> 8) + char(index & 0xFF);
    };
    QByteArray table = entry(0, 0, 0xFFFF) + entry(2, 5, 0);
    for (const qsizetype offset : offsets)
        table += entry(1, quint32(offset), 0);
    table += entry(1, quint32(xrefAt), 0);
    out += "6 0 obj\n" + PdfStream("/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R", table) + "\nendobj\n";
    out += "startxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}
