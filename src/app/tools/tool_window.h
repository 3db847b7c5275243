// The frame shared by the page designer's tool windows: a skinned title with a centred caption and a
// close button, a plain body that holds the controls (and that a dock can take over), a bottom edge.
#pragma once

#include "app/base_form.h"

#include <QPointer>

class QLabel;
class TDesignSession;

class TToolWindow : public TBaseForm
{
    Q_OBJECT
public:
    // Heights of the skinned title and bottom edge around the body.
    static constexpr int TitleHeight = 26;
    static constexpr int BottomHeight = 7;

    // The plain widget the window's controls sit on, background colour 16119543 (a light grey).
    QWidget *Body() const { return m_body; }

    // Set when the user closed the window with its close button; cleared whenever it is shown, so
    // that the main window leaves a closed tool window hidden until asked for it.
    bool ClosedByUser = false;

    QLabel *lb_title = nullptr;

    // The close button: remembers that the user closed the window, then hides it.
    void rbt_closeClick();

    // The design session the window works on (not owned; null when none was given or it was freed).
    // Another session no longer reaches the window once this one is set.
    void SetSession(TDesignSession *session);
    TDesignSession *Session() const;

protected:
    // A floating tool window named name (its window text, which a dock site checks) with the caption
    // title over a client area of clientWidth x clientHeight.
    TToolWindow(const QString &name, const QString &title, int clientWidth, int clientHeight, QWidget *owner);

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // After SetSession changed the session: a window that follows it connects to its signals here.
    virtual void sessionChanged() {}

private:
    void placeTitle();

    QWidget *m_body = nullptr;
    QPointer<TDesignSession> m_session;
};

// The light grey of the tool windows' bodies (16119543, blue in the high byte).
extern const unsigned ToolWindowColour;
