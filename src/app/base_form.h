// The base of the main window and every dialog: borderless, skinned, dragged by its title area,
// with a close button in its title and a modal result that ends its modal loop.
#pragma once

#include <QDialog>
#include <QPoint>

class BitmapButton;
class QLabel;

// A modal information box over owner with the program's name as caption, the way every dialog
// tells the user something.
void ShowMessageBox(QWidget *owner, const QString &text);

// Modal results, with the values callers test for.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

class TBaseForm : public QDialog
{
    Q_OBJECT
public:
    // Design values: borderless, window text "Form", client 308 x 199, button-face colour,
    // Tahoma 8 pt, centred (on the owner when there is one, else on the screen).
    explicit TBaseForm(QWidget *owner = nullptr);

    // Shows the form modally and returns its modal result. The result starts at mrNone with each
    // showing, so a form may be shown modally again after it closed.
    int ShowModal();
    // A non-zero result ends a running modal loop with that result.
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }

    // Mouse moves with the left button held over control drag the whole window, while it is
    // neither minimized nor maximized.
    void AddTitleDragControl(QWidget *control);

    // Closing by the window manager or Escape ends the modal loop with mrCancel.
    void reject() override;

    // The close button in the skinned frame's title (AddCloseButton); null while there is none.
    BitmapButton *rbt_close = nullptr;

protected:
    // Builds the skinned frame of a dialog over the whole client area: pnl_top (26 high, with
    // img_topleft, img_topmiddle, img_topright, the title label lb_title and img_logo),
    // pnl_body (img_left, img_middle, img_right) and pnl_bottom (7 high, img_bottomleft,
    // img_bottommiddle, img_bottomright). The title area and the body picture drag the window.
    // Returns pnl_body, the parent of the dialog's own controls.
    QWidget *CreateSkinFrame(const QString &title);

    // Where the close button sits: a dialog's 26 pixels from the right edge; a tool window's (and
    // the tools' link dialog's) 22, with the tip "Close" and never taking the keyboard focus.
    enum class CloseButtonStyle { Dialog, Tool };
    // Adds rbt_close, 16 x 16 and 5 below the top, to the title panel of CreateSkinFrame (call that
    // first), and keeps it at its place from the right edge when the form is resized. LoadFormSkin
    // gives it its pictures; the form connects its click. Returns it.
    BitmapButton *AddCloseButton(CloseButtonStyle style = CloseButtonStyle::Dialog);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCloseButton();

    int m_modalResult = mrNone;
    QPoint m_dragOffset;
    QWidget *m_titlePanel = nullptr; // pnl_top of CreateSkinFrame, a child
    int m_closeButtonInset = 0;      // from the right edge to the close button's left
};
