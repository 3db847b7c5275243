// The movie renderer: writes the first frame of a SWF movie as a PNG picture, at the stage size or
// at the size asked for. It draws the page movies of our page converter (a picture filling the
// stage); for any other movie it writes a neutral placeholder of the same size.
//
//   swfrender movie.swf [-X width] [-Y height] -o picture.png
#include "swf_movie.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

namespace {

enum ExitCode { Ok = 0, CannotRead = 1, CannotWrite = 3, BadArguments = 4 };

// Stage size used when a movie gives none.
constexpr int FallbackSide = 100;
// PNG "quality" 80 is zlib's fastest level (1): page pictures are written once per page and
// compression dominated the run time at the default level.
constexpr int PngQuality = 80;
// Largest picture side written, so that a damaged header cannot ask for gigabytes.
constexpr int MaxSide = 8192;

int fail(int code, const QString &message)
{
    QTextStream(stderr) << "swfrender: " << message << Qt::endl;
    return code;
}

// The asked size; a missing side follows the stage's shape, both missing give the stage size.
QSize outputSize(int width, int height, const QSize &stageTwips)
{
    const QSize stage = stageTwips.isEmpty()
                            ? QSize(FallbackSide, FallbackSide)
                            : QSize(std::max(1, int(std::lround(stageTwips.width() / double(swfmovie::TwipsPerPixel)))),
                                    std::max(1, int(std::lround(stageTwips.height() / double(swfmovie::TwipsPerPixel)))));
    if (width <= 0 && height <= 0)
        return stage.boundedTo(QSize(MaxSide, MaxSide));
    if (width <= 0)
        width = std::max(1, int(std::lround(double(height) * stage.width() / stage.height())));
    if (height <= 0)
        height = std::max(1, int(std::lround(double(width) * stage.height() / stage.width())));
    return QSize(width, height).boundedTo(QSize(MaxSide, MaxSide));
}

QImage placeholder(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0xE6, 0xE6, 0xE6));
    QPainter painter(&image);
    painter.setPen(QColor(0xB4, 0xB4, 0xB4));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString movie, output;
    int width = 0, height = 0;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        bool ok = true;
        if (argument == u"-X") {
            width = next.toInt(&ok);
            ++i;
        } else if (argument == u"-Y") {
            height = next.toInt(&ok);
            ++i;
        } else if (argument == u"-o") {
            output = next;
            ++i;
        } else if (argument.startsWith(u'-')) {
            return fail(BadArguments, QStringLiteral("unknown option %1").arg(argument));
        } else if (movie.isEmpty()) {
            movie = argument;
        } else {
            ok = false;
        }
        if (!ok)
            return fail(BadArguments, QStringLiteral("bad argument near %1").arg(argument));
    }
    if (movie.isEmpty() || output.isEmpty())
        return fail(BadArguments, QStringLiteral("usage: swfrender movie.swf [-X width] [-Y height] -o picture.png"));

    QFile file(movie);
    if (!file.open(QIODevice::ReadOnly))
        return fail(CannotRead, QStringLiteral("cannot read %1").arg(movie));
    QString error;
    const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(file.readAll(), &error);
    if (!frame)
        return fail(CannotRead, QStringLiteral("%1: %2").arg(movie, error));

    const QSize size = outputSize(width, height, frame->stageTwips);
    // The decoder scales while it decodes (JPEG scales in its own transform, much faster than
    // decoding the full page picture and scaling that).
    QBuffer buffer;
    buffer.setData(frame->picture);
    QImageReader reader(&buffer);
    reader.setScaledSize(size);
    QImage picture = frame->picture.isEmpty() ? QImage() : reader.read();
    if (!picture.isNull()) {
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        QTextStream(stderr) << "swfrender: cannot draw " << movie << "; writing a placeholder" << Qt::endl;
        picture = placeholder(size);
    }

    QSaveFile target(output);
    if (!target.open(QIODevice::WriteOnly) || !picture.save(&target, "PNG", PngQuality) || !target.commit())
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(output));
    return Ok;
}
