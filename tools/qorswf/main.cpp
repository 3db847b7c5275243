// The page converter: renders one page of a PDF file with poppler and writes it as a SWF movie
// whose stage is the page size and whose first frame shows the page as a JPEG picture.
//
//   qorswf [-q] [-t] [-f] [-G] [-T version] [-j quality] [-P password|-] [-s key[=value]]...
//          [-p page] [-f] file.pdf movie.swf
//
// "-P -" reads the password from the first line of standard input. The "-s" settings choose how
// much of the page stays vector; every mode gives the same bitmap movie here, so they are accepted
// and otherwise ignored.
#include "pdf_open.h"
#include "swf_movie.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSaveFile>

#include <cmath>

namespace {

// Pixels on the longer side of the page picture: enough for the published page images.
constexpr double LongSidePixels = 1600.0;

enum ExitCode { Ok = 0, CannotOpen = 1, CannotRender = 2, CannotWrite = 3, BadArguments = 4 };

int fail(int code, const QString &message)
{
    return pdfopen::Fail("qorswf", code, message);
}

struct Options
{
    int version = 9;
    int quality = 85;
    int page = 1;
    QByteArray password;
    QString pdf;
    QString movie;
};

bool readInt(const QString &text, int &value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        value = number;
    return ok;
}

// Parses the arguments; returns an error text, empty on success.
QString parse(const QStringList &arguments, Options &options)
{
    QStringList files;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto value = [&]() -> QString { return i + 1 < arguments.size() ? arguments[++i] : QString(); };
        if (argument == u"-q" || argument == u"-t" || argument == u"-f" || argument == u"-G") {
            continue;
        } else if (argument == u"-T") {
            if (!readInt(value(), options.version))
                return QStringLiteral("-T needs a version number");
        } else if (argument.startsWith(u"-j")) {
            const QString number = argument.size() > 2 ? argument.mid(2) : value();
            if (!readInt(number, options.quality))
                return QStringLiteral("-j needs a quality from 1 to 100");
        } else if (argument == u"-P") {
            if (i + 1 >= arguments.size())
                return QStringLiteral("-P needs a password");
            options.password = pdfopen::PasswordArgument(value());
        } else if (argument == u"-s") {
            if (value().isEmpty())
                return QStringLiteral("-s needs a setting");
        } else if (argument == u"-p") {
            if (!readInt(value(), options.page))
                return QStringLiteral("-p needs a page number");
        } else if (argument == u"-o") {
            options.movie = value();
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return QStringLiteral("unknown option %1").arg(argument);
        } else {
            files << argument;
        }
    }
    if (options.movie.isEmpty() && files.size() == 2)
        options.movie = files.takeLast();
    if (files.size() != 1 || options.movie.isEmpty())
        return QStringLiteral("usage: qorswf [options] file.pdf movie.swf");
    options.pdf = files.first();
    options.quality = std::clamp(options.quality, 1, 100);
    return {};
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
    if (options.page < 1 || options.page > document->numPages())
        return fail(CannotRender, QStringLiteral("%1 has no page %2").arg(options.pdf).arg(options.page));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);

    const std::unique_ptr<Poppler::Page> page = document->page(options.page - 1);
    const QSizeF points = page ? page->pageSizeF() : QSizeF();
    if (points.width() <= 0 || points.height() <= 0)
        return fail(CannotRender, QStringLiteral("page %1 has no size").arg(options.page));
    const double dpi = 72.0 * LongSidePixels / std::max(points.width(), points.height());
    QImage picture = page->renderToImage(dpi, dpi);
    if (picture.isNull())
        return fail(CannotRender, QStringLiteral("page %1 cannot be rendered").arg(options.page));
    picture = picture.convertToFormat(QImage::Format_RGB32);

    swfmovie::PageMovie movie;
    movie.version = options.version;
    movie.pictureSize = picture.size();
    movie.stageTwips = QSize(int(std::lround(points.width() * swfmovie::TwipsPerPixel)),
                             int(std::lround(points.height() * swfmovie::TwipsPerPixel)));
    QBuffer jpeg(&movie.jpeg);
    jpeg.open(QIODevice::WriteOnly);
    if (!picture.save(&jpeg, "JPEG", options.quality))
        return fail(CannotRender, QStringLiteral("the JPEG picture cannot be made"));

    QSaveFile file(options.movie);
    if (!file.open(QIODevice::WriteOnly) || file.write(swfmovie::WritePageMovie(movie)) < 0 || !file.commit())
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(options.movie));
    return Ok;
}
