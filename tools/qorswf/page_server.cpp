#include "page_server.h"

#include "media/movie_picture.h"
#include "media/replace_file.h"
#include "page_movie.h"
#include "pdf_open.h"

#include <QFile>
#include <QList>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pageserver {

namespace {

using pagemovie::RenderedPage;

struct Request
{
    QByteArray id;
    QList<QByteArray> fields; // the command and its arguments, decoded
};

bool number(const QByteArray &field, int &value)
{
    bool ok = false;
    value = field.toInt(&ok);
    return ok;
}

class Server
{
public:
    Server(std::unique_ptr<Poppler::Document> document, const QString &file, const QByteArray &password,
           std::FILE *output)
        : m_file(file), m_password(password), m_output(output),
          // One thread per core this process may run on, which the program counts alike when it sets
          // the server's memory bound (the cores of the machine would be more under a CPU affinity).
          m_threadCount(size_t(std::max(1, QThread::idealThreadCount())))
    {
        m_documents.push_back(std::move(document));
        for (size_t i = 0; i < m_threadCount; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    // Requests not yet begun are dropped; those being carried out are finished.
    ~Server()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
            m_queue.clear();
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    void add(Request request)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(request));
        }
        m_changed.notify_one();
    }

private:
    // What a movie request leaves for the picture request that follows it.
    struct Kept
    {
        QString movie;
        QByteArray bytes; // the movie as written
        QByteArray png;   // the picture at stage size
    };

    void work()
    {
        std::unique_ptr<Poppler::Document>
            document; // this thread's own: poppler renders one page at a time per document
        for (;;) {
            Request request;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return m_closing || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                request = std::move(m_queue.front());
                m_queue.pop_front();
            }
            reply(request.id, carryOut(request.fields, document));
        }
    }

    QString carryOut(const QList<QByteArray> &fields, std::unique_ptr<Poppler::Document> &document)
    {
        const QByteArray command = fields.value(0);
        int page = 0, quality = 0, version = 0, width = 0, height = 0;
        if (command == "movie" && fields.size() == 5 && number(fields[1], page) && number(fields[2], quality) &&
            number(fields[3], version)) {
            if (!document) {
                QString error;
                document = openDocument(error);
                if (!document)
                    return error;
            }
            return movie(*document, page, quality, version, QString::fromUtf8(fields[4]));
        }
        if (command == "picture" && fields.size() == 5 && number(fields[3], width) && number(fields[4], height))
            return picture(QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]), width, height);
        return QStringLiteral("unknown request %1").arg(QString::fromUtf8(command));
    }

    std::unique_ptr<Poppler::Document> openDocument(QString &error)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_documents.empty()) {
                std::unique_ptr<Poppler::Document> document = std::move(m_documents.back());
                m_documents.pop_back();
                return document;
            }
        }
        return pdfopen::OpenDocument(m_file, m_password, error);
    }

    QString movie(Poppler::Document &document, int page, int quality, int version, const QString &target)
    {
        const RenderedPage rendered = pagemovie::RenderPage(document, page);
        if (!rendered.page)
            return rendered.error;
        const QByteArray jpeg = pagemovie::EncodeJpeg(rendered.picture, quality);
        if (jpeg.isEmpty())
            return QStringLiteral("the JPEG picture cannot be made");
        const QByteArray bytes = pagemovie::MovieBytes(rendered, jpeg, version);
        if (!swfmovie::ReplaceFile(target, bytes))
            return QStringLiteral("cannot write %1").arg(target);
        // The picture the import asks for next (the movie's, at stage size), from the rendered page
        // instead of the movie's JPEG.
        Kept kept{target, bytes,
                  swfmovie::EncodePng(
                      swfmovie::ScaledPicture(rendered.picture, swfmovie::PictureSize(0, 0, rendered.stageTwips)))};
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_kept, [&](const Kept &old) { return old.movie == target; });
        m_kept.push_back(std::move(kept));
        // Pictures nobody asked for are not kept for ever (an import has two pages per core in flight).
        while (m_kept.size() > 4 * m_threadCount)
            m_kept.pop_front();
        return {};
    }

    QString picture(const QString &movie, const QString &target, int width, int height)
    {
        QFile file(movie);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1").arg(movie);
        const QByteArray bytes = file.readAll();
        QByteArray png;
        if (width <= 0 && height <= 0) {
            const std::lock_guard lock(m_mutex);
            // The movie just written still has its picture: no need to decode its JPEG.
            const auto kept = std::find_if(m_kept.begin(), m_kept.end(),
                                           [&](const Kept &k) { return k.movie == movie && k.bytes == bytes; });
            if (kept != m_kept.end()) {
                png = std::move(kept->png);
                m_kept.erase(kept);
            }
        }
        if (png.isEmpty()) {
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

    void reply(const QByteArray &id, const QString &error)
    {
        const QByteArray line =
            id + (error.isEmpty() ? QByteArray(" ok\n") : " error " + error.toUtf8().toPercentEncoding() + "\n");
        const std::lock_guard lock(m_outputMutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), m_output);
        std::fflush(m_output);
    }

    const QString m_file;
    const QByteArray m_password;
    std::FILE *const m_output;
    const size_t m_threadCount;
    std::mutex m_outputMutex;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Request> m_queue;
    bool m_closing = false;
    std::vector<std::unique_ptr<Poppler::Document>> m_documents; // opened and not yet taken by a thread
    std::deque<Kept> m_kept;
    std::vector<std::thread> m_threads;
};

} // namespace

void Serve(std::unique_ptr<Poppler::Document> document, const QString &file, const QByteArray &password,
           std::istream &input, std::FILE *output)
{
    // The page buffers (several megabytes each) stay with the threads and are used again for the
    // next page, instead of being returned to the system and cleared afresh for every page.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    Server server(std::move(document), file, password, output);
    std::string line;
    while (std::getline(input, line)) {
        QList<QByteArray> fields = QByteArray::fromStdString(line).trimmed().split(' ');
        for (QByteArray &field : fields)
            field = QByteArray::fromPercentEncoding(field);
        if (fields.first() == "quit")
            return;
        Request request;
        request.id = fields.takeFirst();
        request.fields = std::move(fields);
        server.add(std::move(request));
    }
}

} // namespace pageserver
