// The page designer's layer list: the current page's elements by kind, to select, delete and
// reorder them through the page-editor bridge.
#pragma once

#include "app/tools/tool_window.h"

#include <functional>
#include <memory>

class QMenu;
class QToolButton;
class QTreeWidget;
class TBasicVisualPageElement;

// Window text "ToolLayerForm", title "Layout", client 300 x 162. Row r shows element r + 1 of
// FlashAdapter's list (element 0, the page's own picture, has no row); later rows lie in front.
class TToolLayerForm : public TToolWindow
{
    Q_OBJECT
public:
    explicit TToolLayerForm(QWidget *owner = nullptr);

    QTreeWidget *rlv_display = nullptr; // columns "Elem" and "Detail"
    QMenu *pm_layer = nullptr;          // "Delete", "Move Up", "Move Down"
    QToolButton *rbt_del = nullptr;
    QToolButton *rbt_up = nullptr;
    QToolButton *rbt_down = nullptr;

    // Appends a row for element: its kind and a detail (file name, text, address).
    void AddRow(const TBasicVisualPageElement *element);
    // Writes each row's kind and detail again from FlashAdapter's elements, when the rows stand for
    // them (one row for each element after the page picture); selection and order stay.
    void RefreshRows();
    // Selects the row of element index (row index - 1), or clears the selection when there is no
    // such row.
    void SelectRow(int index);
    // True, with the log line "SelectId: <row> but the elem count:<rows>", when row is not a row.
    bool IsBadRow(int row) const;
    // The selected row, -1 when none.
    int SelectedRow() const;
    int RowCount() const;

    // The commands; each one that cannot apply changes nothing but the log.
    void DeleteSelectedRow();
    void rbt_upClick();   // move the selected element to the front (later in the list)
    void rbt_downClick(); // move it behind (earlier in the list)
    void rlv_displayClick();

    // Window height = title + body + bottom.
    void FitHeight();

    // Runs when a click in the list or a delete made another element current (its index; 0 for
    // none), so that the properties panel can show that element.
    std::function<void(int index)> OnElementChosen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void swapRows(int a, int b);
    void selectOnly(int row);
};

// The layer list, created on first need and freed when the main window closes.
extern std::unique_ptr<TToolLayerForm> ToolLayerForm;

// Creates the layer list when missing and gives it one row for each of FlashAdapter's elements
// after the page picture, in list order.
void Refill();
