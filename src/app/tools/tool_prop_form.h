// The properties panel of the page designer: shows and edits the current page element, one panel
// layout per element kind. Every edit is written into the element at once and sent to the page
// editor.
#pragma once

#include "app/tools/element_kind.h"
#include "app/tools/tool_window.h"

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QToolButton;
class TActionForm;
class TBasicVisualPageElement;
class TColorBox;

// Window text "ToolPropForm", client 300 wide. The current element is the design session's current
// element; without one (Index 0) loading and storing do nothing.
class TToolPropForm : public TToolWindow
{
    Q_OBJECT
public:
    explicit TToolPropForm(QWidget *owner = nullptr);
    ~TToolPropForm() override;

    // Switch to a kind and load the current element into it. Another element class than the
    // kind's throws TovexError and changes nothing.
    void ShowTextPanel();
    void ShowImagePanel();
    void ShowSwfPanel();
    void ShowVideoPanel();
    void ShowSoundPanel();
    void ShowYouTubePanel();
    void ShowHotSpotPanel();
    // The panel of the current element's kind (ElementKindOf); nothing without a current element.
    void ShowElementPanel();
    TElementKind Kind() const { return m_kind; }

    // Turns the editing of the element's fields on or off.
    void SetPropertiesEnabled(bool enabled);

    // Writes the element's place and size into the position boxes.
    void ShowPosition(const TBasicVisualPageElement &element);

    // The link dialog that the link button shows, made and freed with the panel.
    TActionForm *LinkDialog() const { return m_actionForm.get(); }

    // 26 + 7 + the heights of the visible panels; FitHeight makes it the window's height.
    int RealHeight() const;
    void FitHeight();

    // Handlers of the controls, each storing the kind's fields and sending the element.
    void rmm_textChange();
    void rtb_hotChange();
    void rcb_playwhenClick();
    void rbt_refreshClick();
    void rdt_openButtonClick();
    void rbt_actionClick();

    QWidget *pnl_other = nullptr;
    QWidget *pnl_text = nullptr;
    QWidget *pnl_y2b = nullptr;
    QWidget *pnl_open = nullptr;
    QWidget *pnl_play = nullptr;
    QWidget *pnl_plays = nullptr;
    QWidget *pnl_hotspot = nullptr;
    QWidget *pnl_action = nullptr;
    QWidget *pnl_pos = nullptr;

    QPlainTextEdit *rmm_text = nullptr;
    QFontComboBox *rfb_style = nullptr;
    QComboBox *rcb_size = nullptr;
    TColorBox *rct_color = nullptr;
    QToolButton *rbt_bold = nullptr;
    QToolButton *rbt_itl = nullptr;
    QToolButton *rbt_uline = nullptr;
    QCheckBox *rck_selectable = nullptr;
    QLineEdit *rdt_id = nullptr;
    QLineEdit *rdt_param = nullptr;
    QAbstractButton *rbt_refresh = nullptr;
    QLabel *lb_open = nullptr;
    QLineEdit *rdt_open = nullptr;
    QToolButton *rdt_openButton = nullptr;
    QComboBox *RzComboBox1 = nullptr; // the skin style, "Default" only
    QCheckBox *rcb_playwhen = nullptr;
    QCheckBox *rcb_loop = nullptr;
    QCheckBox *rcb_autoplay = nullptr;
    TColorBox *rct_hot = nullptr;
    QSlider *rtb_hot = nullptr;
    QLabel *lb_hot = nullptr;
    QAbstractButton *rbt_action = nullptr;
    QLabel *lb_action = nullptr;
    QLineEdit *rd_x = nullptr;
    QLineEdit *rd_y = nullptr;
    QLineEdit *rd_width = nullptr;
    QLineEdit *rd_height = nullptr;

protected:
    // Shows the element the session's signals name from then on.
    void sessionChanged() override;

private:
    void showKind(TElementKind kind);
    void load();
    void store();
    void loadLink(const TBasicVisualPageElement &element);
    void storePosition(TBasicVisualPageElement &element) const;
    void storeFile(TBasicVisualPageElement &element, bool movie) const;
    void buildTextPanel(QWidget *panel);
    void buildVideoServicePanel(QWidget *panel);
    void buildOpenPanel(QWidget *panel);
    void buildPlayPanel(QWidget *panel);
    void buildActionPanel(QWidget *panel);
    void buildPositionPanel(QWidget *panel);
    // The edit handlers do nothing while a loader fills the controls.
    bool loading() const { return m_loading > 0; }
    // Shows the panel of the element the session chose, or disables editing when it chose none.
    void sessionElementChosen(int index);

    TElementKind m_kind = TElementKind::None;
    int m_loading = 0;
    std::unique_ptr<TActionForm> m_actionForm;
};

// The open dialog's filter of a kind's file box and the configuration key of its first folder.
struct TElementFileChoice
{
    QString filter;
    QString configKey;
};
TElementFileChoice ElementFileChoice(TElementKind kind);
