#include "app/flash/movie_web_page.h"

#include "app/flash/movie_scheme.h"
#include "common/log.h"
#include "common/text_routines.h"
#include "platform/shell.h"

#include <QWebEngineNewWindowRequest>
#include <QWebEngineSettings>

namespace {

// As long as a browser lets a page act on a click (its transient activation).
constexpr int UserInputWindowMs = 5000;

bool opensOutside(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

} // namespace

TMovieWebPage::TMovieWebPage(QObject *parent) : QWebEnginePage(parent)
{
    // Every address of a scheme the web view does not know comes to acceptNavigationRequest, which
    // decides; the view's own rule would hand those clicked to the desktop unasked.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        leaveFor(request.requestedUrl(), request.isUserInitiated());
    });
}

void TMovieWebPage::NoteUserInput()
{
    m_userInput.setRemainingTime(UserInputWindowMs);
}

bool TMovieWebPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    if (url.scheme() == QLatin1String(kMovieScheme) || url == QUrl(QStringLiteral("about:blank")))
        return true;
    leaveFor(url, true);
    return false;
}

void TMovieWebPage::leaveFor(const QUrl &url, bool userInitiated)
{
    const bool afterInput = userInitiated && !m_userInput.hasExpired();
    m_userInput = QDeadlineTimer();
    const QString shown = OneLineText(url.toString());
    if (afterInput && opensOutside(url)) {
        AppLog().Write(QStringLiteral("The movie opens %1 outside the program").arg(shown));
        OpenWithDesktop(MailAddressToOpen(url));
        emit ExternalUrlRequested(url, true);
        return;
    }
    AppLog().WriteError(QStringLiteral("The movie's link to %1 was refused: %2")
                            .arg(shown, opensOutside(url) ? QStringLiteral("the user did not click it")
                                                          : QStringLiteral("only web and mail addresses open")));
    emit ExternalUrlRequested(url, false);
}
