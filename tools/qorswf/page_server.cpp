#include "page_server.h"

#include "movie_picture.h"
#include "page_movie.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <future>
#include <string>

namespace pageserver {

namespace {

using pagemovie::RenderedPage;

// A page rendered and encoded ahead of its request.
struct Prepared
{
    RenderedPage page;
    QByteArray jpeg;
    int quality = 0;
};

Prepared prepare(Poppler::Document &document, int page, int quality)
{
    Prepared prepared{pagemovie::RenderPage(document, page), {}, quality};
    if (prepared.page.page)
        prepared.jpeg = pagemovie::EncodeJpeg(prepared.page.picture, quality);
    return prepared;
}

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
        Prepared prepared = m_ahead.valid() ? m_ahead.get() : Prepared{};
        if (prepared.page.page != page)
            prepared = prepare(m_document, page, quality);
        else if (prepared.quality != quality)
            prepared.jpeg = pagemovie::EncodeJpeg(prepared.page.picture, quality);
        // The import asks for the pages in order: while it handles this page, the next one is
        // rendered on a second core. Any other order renders on request only.
        if (prepared.page.page && (m_lastPage == 0 || m_lastPage == page - 1) && page < m_document.numPages()) {
            m_ahead = std::async(std::launch::async,
                                 [this, next = page + 1, quality] { return prepare(m_document, next, quality); });
        }
        m_lastPage = page;

        m_kept = {};
        if (!prepared.page.page)
            return prepared.page.error;
        if (prepared.jpeg.isEmpty())
            return QStringLiteral("the JPEG picture cannot be made");
        const QByteArray bytes = pagemovie::MovieBytes(prepared.page, prepared.jpeg, version);
        if (!pagemovie::WriteFile(target, bytes))
            return QStringLiteral("cannot write %1").arg(target);
        m_kept = {target, bytes, prepared.page.picture, prepared.page.stageTwips};
        return {};
    }

    QString picture(const QString &movie, const QString &target, int width, int height)
    {
        QFile file(movie);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1").arg(movie);
        const QByteArray bytes = file.readAll();
        QImage picture;
        // The movie just written still has its rendered picture: no need to decode its JPEG.
        if (movie == m_kept.movie && bytes == m_kept.bytes) {
            picture = swfmovie::ScaledPicture(m_kept.picture, swfmovie::PictureSize(width, height, m_kept.stageTwips));
        } else {
            QString error;
            const std::optional<swfmovie::FirstFrame> frame = swfmovie::ReadFirstFrame(bytes, &error);
            if (!frame)
                return QStringLiteral("%1: %2").arg(movie, error);
            picture = swfmovie::FramePicture(*frame, swfmovie::PictureSize(width, height, frame->stageTwips));
        }
        if (!swfmovie::SavePng(picture, target))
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
    };

    Poppler::Document &m_document;
    std::future<Prepared> m_ahead;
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
    }
}

} // namespace pageserver
