#include "app/flash/movie_scheme.h"

#include "common/log.h"
#include "common/paths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <unistd.h>

namespace {

bool g_sandboxDisabled = false;

QHash<QString, TMoviePage> &registeredPages()
{
    static QHash<QString, TMoviePage> pages;
    return pages;
}

QString programResDir()
{
    return AppDir() + QStringLiteral("res/");
}

// Whether path names root itself or something inside it (both canonical, no trailing "/").
bool insideRoot(const QString &root, const QString &path)
{
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

} // namespace

void InitMovieHostBeforeApplication()
{
    QWebEngineUrlScheme scheme(kMovieScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt Quick, which draws the web views, draws them in software unless the user names a backend
    // (QT_QUICK_BACKEND=rhi draws through the graphics card). In software a web view joins its window
    // as any widget does, so the main window neither pays for graphics at its start nor is made anew
    // when the first page editor appears; where GL itself runs in software (no graphics card) the
    // design view and the preview also go to another spread faster.
    if (qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE") && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Chromium refuses to start its sandbox for the superuser (as CI runs); a user keeps it.
    if (geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        g_sandboxDisabled = true;
    }
}

bool MovieHostDrawsInSoftware()
{
    // The order in which Qt Quick itself looks for the backend.
    QString backend = QQuickWindow::sceneGraphBackend();
    for (const char *name : {"QMLSCENE_DEVICE", "QT_QUICK_BACKEND"}) {
        if (backend.isEmpty())
            backend = qEnvironmentVariable(name);
    }
    return backend == QLatin1String("software");
}

bool MovieHostSandboxDisabled()
{
    return g_sandboxDisabled;
}

void RegisterMoviePage(const QString &movieFileName, const TMoviePage &page)
{
    registeredPages().insert(movieFileName.toLower(), page);
}

std::optional<TMoviePage> MoviePageFor(const QString &movieFile)
{
    const QString name = QFileInfo(movieFile).fileName().toLower();
    if (const auto found = registeredPages().constFind(name); found != registeredPages().constEnd())
        return *found;
    if (name == QLatin1String("book.swf"))
        return TMoviePage{programResDir(), QStringLiteral("host/book.html")};
    if (name == QLatin1String("pageeditor.swf"))
        return TMoviePage{programResDir(), QStringLiteral("editor/index.html")};
    return std::nullopt;
}

QString ServedFilePath(const QString &root, const QString &relativePath)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty() || relativePath.isEmpty() || QDir::isAbsolutePath(relativePath))
        return {};
    const QString joined = QDir::cleanPath(canonicalRoot + QLatin1Char('/') + relativePath);
    if (!insideRoot(canonicalRoot, joined))
        return {};
    const QFileInfo file(joined);
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !file.isFile() || !insideRoot(canonicalRoot, canonical))
        return {};
    return canonical;
}

TMovieSchemeHandler::TMovieSchemeHandler(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

TMovieSchemeHandler &TMovieSchemeHandler::instance()
{
    // Owned by the profile, which outlives every page of it.
    static TMovieSchemeHandler *handler = [] {
        QWebEngineProfile *profile = QWebEngineProfile::defaultProfile();
        auto *created = new TMovieSchemeHandler(profile);
        profile->installUrlSchemeHandler(kMovieScheme, created);
        return created;
    }();
    return *handler;
}

QString TMovieSchemeHandler::AddSite(const QString &pageRoot, const QString &movieFolder)
{
    const QString host = QStringLiteral("s%1").arg(m_nextSite++);
    m_sites.insert(host, Site{pageRoot, movieFolder});
    return QStringLiteral("%1://%2").arg(QLatin1String(kMovieScheme), host);
}

void TMovieSchemeHandler::SetSiteFolders(const QString &origin, const QString &pageRoot, const QString &movieFolder)
{
    const QString host = QUrl(origin).host();
    if (m_sites.contains(host))
        m_sites.insert(host, Site{pageRoot, movieFolder});
}

void TMovieSchemeHandler::RemoveSite(const QString &origin)
{
    m_sites.remove(QUrl(origin).host());
}

QString TMovieSchemeHandler::FileForUrl(const QUrl &url) const
{
    const auto site = m_sites.constFind(url.host());
    if (url.scheme() != QLatin1String(kMovieScheme) || site == m_sites.constEnd())
        return {};
    // An unloaded control's site serves nothing but its empty page.
    if (site->pageRoot.isEmpty() || site->movieFolder.isEmpty())
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    static const QString page = QStringLiteral("/page/");
    static const QString movie = QStringLiteral("/movie/");
    if (path.startsWith(page))
        return ServedFilePath(site->pageRoot, path.mid(page.size()));
    if (path.startsWith(movie))
        return ServedFilePath(site->movieFolder, path.mid(movie.size()));
    return {};
}

void TMovieSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    if (url.path() == QLatin1String("/") && m_sites.contains(url.host())) {
        auto *page = new QBuffer(job);
        page->setData("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>");
        job->reply("text/html", page);
        return;
    }
    const QString path = FileForUrl(url);
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *file = new QFile(path, job);
    if (!file->open(QIODevice::ReadOnly)) {
        AppLog().WriteError(QStringLiteral("Movie file %1 could not be read").arg(QDir::toNativeSeparators(path)));
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    static const QMimeDatabase mimeTypes;
    job->reply(mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8(), file);
}
