// The web page of the movie host control: keeps what a movie links to from starting programs.
#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <QWebEnginePage>

// Navigations on the movie scheme stay in the page. A web or mail address (http, https, mailto) is
// opened outside the program, by the desktop, when the user has just clicked or pressed a key in
// the movie; each such input opens at most one. Every other address, and one asked for without the
// user's input, is refused and logged. New windows are never made. User-interface thread only.
class TMovieWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit TMovieWebPage(QObject *parent = nullptr);

    // The user clicked or pressed a key in the movie.
    void NoteUserInput();

signals:
    // The page asked to leave for url: opened outside the program, or refused.
    void ExternalUrlRequested(const QUrl &url, bool opened);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void leaveFor(const QUrl &url, bool userInitiated);

    QDeadlineTimer m_userInput; // expired while no input waits for an address to open
};
