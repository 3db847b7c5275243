// The movie renderer: writes the first frame of a SWF movie as a PNG picture, at the stage size or
// at the size asked for. It draws the page movies of our page converter (a picture filling the
// stage); for any other movie it writes a neutral placeholder of the same size.
//
//   swfrender movie.swf [-X width] [-Y height] -o picture.png
#include "media/movie_picture.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <malloc.h>

namespace {

enum ExitCode { Ok = 0, CannotRead = 1, CannotWrite = 3, BadArguments = 4 };

int fail(int code, const QString &message)
{
    QTextStream(stderr) << "swfrender: " << message << Qt::endl;
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt scales and converts pictures on one thread per core; each would otherwise reserve an
    // allocation arena of 64 MB of address space, which the program's memory bound counts.
    mallopt(M_ARENA_MAX, 1);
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

    bool drawn = false;
    const QImage picture =
        swfmovie::FramePicture(*frame, swfmovie::PictureSize(width, height, frame->stageTwips), &drawn);
    if (!drawn)
        QTextStream(stderr) << "swfrender: cannot draw " << movie << "; writing a placeholder" << Qt::endl;

    if (!swfmovie::SavePng(picture, output))
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(output));
    return Ok;
}
