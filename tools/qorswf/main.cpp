// The page converter: renders one page of a PDF file with poppler and writes it as a SWF movie
// whose stage is the page size and whose first frame shows the page as a JPEG picture.
//
//   qorswf [-q] [-t] [-f] [-G] [-T version] [-j quality] [-P password|-] [-s key[=value]]...
//          [-p page] [-f] file.pdf movie.swf
//   qorswf --serve [-P password|-] file.pdf
//
// "--serve" keeps the document open and converts pages on request (see page_server.h).
// "-P -" reads the password from the first line of standard input. The "-s" settings choose how
// much of the page stays vector; every mode gives the same bitmap movie here, so they are accepted
// and otherwise ignored.
#include "media/replace_file.h"
#include "page_movie.h"
#include "page_server.h"
#include "pdf_open.h"

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <iostream>

namespace {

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
    bool serve = false;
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
        if (argument == u"--serve") {
            options.serve = true;
        } else if (argument == u"-q" || argument == u"-t" || argument == u"-f" || argument == u"-G") {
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
    if (options.serve) {
        if (files.size() != 1 || !options.movie.isEmpty())
            return QStringLiteral("usage: qorswf --serve [-P password|-] file.pdf");
        options.pdf = files.first();
        return {};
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
    // The page server's threads, one per core, allocate from one arena: the C library would
    // otherwise reserve 64 MB of address space for each, which the program's memory bound counts;
    // they render no slower for it.
    mallopt(M_ARENA_MAX, 1);
    QCoreApplication app(argc, argv);
    Options options;
    if (const QString error = parse(app.arguments().mid(1), options); !error.isEmpty())
        return fail(BadArguments, error);

    QString error;
    std::unique_ptr<Poppler::Document> document = pdfopen::OpenDocument(options.pdf, options.password, error);
    if (options.serve) {
        const QByteArray banner = document ? "ready " + QByteArray::number(document->numPages()) + "\n"
                                           : "error " + error.toUtf8().toPercentEncoding() + "\n";
        std::fwrite(banner.constData(), 1, size_t(banner.size()), stdout);
        std::fflush(stdout);
        if (!document)
            return CannotOpen;
        pageserver::Serve(std::move(document), options.pdf, options.password, std::cin, stdout);
        return Ok;
    }
    if (!document)
        return fail(CannotOpen, error);

    const pagemovie::RenderedPage page = pagemovie::RenderPage(*document, options.page);
    if (!page.page)
        return fail(CannotRender, QStringLiteral("%1: %2").arg(options.pdf, page.error));
    const QByteArray jpeg = pagemovie::EncodeJpeg(page.picture, options.quality);
    if (jpeg.isEmpty())
        return fail(CannotRender, QStringLiteral("the JPEG picture cannot be made"));
    if (!swfmovie::ReplaceFile(options.movie, pagemovie::MovieBytes(page, jpeg, options.version)))
        return fail(CannotWrite, QStringLiteral("cannot write %1").arg(options.movie));
    return Ok;
}
