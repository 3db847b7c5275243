#include "page_server.h"

#include "movie_picture.h"
#include "page_movie.h"
#include "replace_file.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <malloc.h>

#include <future>
#include <string>

namespace pageserver {

namespace {

using pagemovie::RenderedPage;

class Server
{
public:
    explicit Server(Poppler::Document &document)
        : m_document(document)
    {
    }

    ~Server()
    {
        // The document must outlive the page being rendered ahead.
        if (m_ahead.valid())
            m_ahead.wait();
    }

    QString movie(int page, int quality, int version, const QString &target)
    {
        RenderedPage rendered = m_ahead.valid() ? m_ahead.get() : RenderedPage{};
        if (rendered.page != page)
            rendered = pagemovie::RenderPage(m_document, page);
        // Asked for the pages in order, the server renders the next one on another core while this
        // one is encoded and the import handles it. Any other order (an import that spreads the
        // pages over several servers) renders on request only.
        if (rendered.page && m_lastPage == page - 1 && page < m_document.numPages()) {
            m_ahead = std::async(std::launch::async,
                                 [this, next = page + 1] { return pagemovie::RenderPage(m_document, next); });
        }
        m_lastPage = page;

        m_kept = {};
        if (!rendered.page)
            return rendered.error;
        // The picture the import asks for next (the movie's, at stage size) is made while the
        // movie is encoded.
        std::shared_future<QByteArray> png =
            std::async(std::launch::async, [picture = rendered.picture, stage = rendered.stageTwips] {
                return swfmovie::EncodePng(swfmovie::ScaledPicture(picture, swfmovie::PictureSize(0, 0, stage)));
            }).share();
        const QByteArray jpeg = pagemovie::EncodeJpeg(rendered.picture, quality);
        if (jpeg.isEmpty())
            return QStringLiteral("the JPEG picture cannot be made");
        const QByteArray bytes = pagemovie::MovieBytes(rendered, jpeg, version);
        if (!swfmovie::ReplaceFile(target, bytes))
            return QStringLiteral("cannot write %1").arg(target);
        m_kept = {target, bytes, rendered.picture, rendered.stageTwips, std::move(png)};
        return {};
    }

    QString picture(const QString &movie, const QString &target, int width, int height)
    {
        QFile file(movie);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1").arg(movie);
        const QByteArray bytes = file.readAll();
        QByteArray png;
        // The movie just written still has its rendered picture: no need to decode its JPEG.
        if (movie == m_kept.movie && bytes == m_kept.bytes) {
            png = width <= 0 && height <= 0
                      ? m_kept.stagePng.get()
                      : swfmovie::EncodePng(swfmovie::ScaledPicture(
                            m_kept.picture, swfmovie::PictureSize(width, height, m_kept.stageTwips)));
        } else {
            QString error;
            const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(bytes, &error);
            if (!frame)
                return QStringLiteral("%1: %2").arg(movie, error);
            png = swfmovie::EncodePng(
                swfmovie::FramePicture(*frame, swfmovie::PictureSize(width, height, frame->stageTwips)));
        }
        if (png.isEmpty() || !swfmovie::ReplaceFile(target, png))
            return QStringLiteral("cannot write %1").arg(target);
        return {};
    }

private:
    struct Kept
    {
        QString movie;
        QByteArray bytes;
        QImage picture;
        QSize stageTwips;
        std::shared_future<QByteArray> stagePng; // the picture at stage size, being encoded
    };

    Poppler::Document &m_document;
    std::future<RenderedPage> m_ahead;
    int m_lastPage = 0;
    Kept m_kept;
};

void reply(std::FILE *output, const QString &error)
{
    const QByteArray line = error.isEmpty() ? QByteArray("ok\n") : "error " + error.toUtf8().toPercentEncoding() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), output);
    std::fflush(output);
}

bool number(const QByteArray &field, int &value)
{
    bool ok = false;
    value = field.toInt(&ok);
    return ok;
}

} // namespace

void Serve(Poppler::Document &document, std::istream &input, std::FILE *output)
{
    Server server(document);
    std::string line;
    while (std::getline(input, line)) {
        QList<QByteArray> fields = QByteArray::fromStdString(line).trimmed().split(' ');
        for (QByteArray &field : fields)
            field = QByteArray::fromPercentEncoding(field);
        const QByteArray &command = fields.first();
        int page = 0, quality = 0, version = 0, width = 0, height = 0;
        if (command == "quit")
            return;
        if (command == "movie" && fields.size() == 5 && number(fields[1], page) && number(fields[2], quality) &&
            number(fields[3], version))
            reply(output, server.movie(page, quality, version, QString::fromUtf8(fields[4])));
        else if (command == "picture" && fields.size() == 5 && number(fields[3], width) && number(fields[4], height))
            reply(output, server.picture(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]), width, height));
        else
            reply(output, QStringLiteral("unknown request %1").arg(QString::fromUtf8(command)));
        // The page buffers just freed go back to the system: an import runs a server per core,
        // and the memory each keeps between pages adds up.
        malloc_trim(0);
    }
}

} // namespace pageserver
