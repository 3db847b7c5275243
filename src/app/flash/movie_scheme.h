// How the movie host control reaches its pages: which page plays which movie, and the URL scheme that
// serves a movie's folder and the page's own files to the web view, and nothing else.
#pragma once

#include <QHash>
#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include <optional>

class QUrl;

// The scheme's name: "tovex-movie://<site>/page/..." for the page's files, ".../movie/..." for the movie's.
inline constexpr char kMovieScheme[] = "tovex-movie";

// Registers the scheme and the settings the web view needs. Must run before the QApplication is created.
// Run as the superuser, it switches Chromium's sandbox off for the page process (never for a user);
// the first control created then says so in the log.
void InitMovieHostBeforeApplication();
// Whether Qt Quick draws the web views in software, as InitMovieHostBeforeApplication chooses unless
// the user names another backend.
bool MovieHostDrawsInSoftware();
// Whether InitMovieHostBeforeApplication switched the sandbox off.
bool MovieHostSandboxDisabled();

// The page that plays a movie: the folder served as the page's files and the entry page inside it.
struct TMoviePage
{
    QString root;  // absolute folder
    QString entry; // path relative to root, with "/"
    bool operator==(const TMoviePage &) const = default;
};

// Plays every movie named movieFileName (any folder, name compared without letter case) with page.
// Replaces an earlier pair of the same name. User-interface thread only.
void RegisterMoviePage(const QString &movieFileName, const TMoviePage &page);
// The page that plays movieFile: a registered pair, else our own pages in the program folder
// (book.swf: the book viewer; PageEditor.swf: the page editor); none for any other movie.
std::optional<TMoviePage> MoviePageFor(const QString &movieFile);

// The file under root that relativePath names, or empty when there is none or it lies outside root
// (through "..", an absolute path or a link pointing out of it). Folders are never served.
QString ServedFilePath(const QString &root, const QString &relativePath);

// Serves the sites of the movie host controls. One instance, installed on the default web profile on
// first use; user-interface thread only.
class TMovieSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    // The handler installed on the default web profile.
    static TMovieSchemeHandler &instance();
    // A handler of its own, installed nowhere (for tests).
    explicit TMovieSchemeHandler(QObject *parent = nullptr);

    // A new site serving pageRoot under /page/, movieFolder under /movie/ and an empty page at "/";
    // returns its origin ("tovex-movie://sN"). A control keeps its site while it lives, so that the
    // web engine keeps the site's page process between movies.
    QString AddSite(const QString &pageRoot = QString(), const QString &movieFolder = QString());
    void SetSiteFolders(const QString &origin, const QString &pageRoot, const QString &movieFolder);
    void RemoveSite(const QString &origin);

    // The file a URL of the scheme names, or empty when it is refused (the empty page included).
    QString FileForUrl(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Site
    {
        QString pageRoot;
        QString movieFolder;
    };
    QHash<QString, Site> m_sites; // by host name
    int m_nextSite = 1;
};
