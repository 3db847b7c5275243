// The page designer's layer list: the current page's elements by kind, to select, delete and
// reorder them through the design session.
#pragma once

#include "app/tools/tool_window.h"

class QMenu;
class QToolButton;
class QTreeWidget;
class TBasicVisualPageElement;

// Window text "ToolLayerForm", title "Layout", client 300 x 162. Row r shows element r + 1 of the
// design session's list (element 0, the page's own picture, has no row); later rows lie in front.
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
    // Gives the list one row for each of the session's elements after the page picture, in list
    // order; no row is selected.
    void Refill();
    // Writes each row's kind and detail again from the session's elements, when the rows stand for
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Fills the list from the new session's page and follows the session's signals.
    void sessionChanged() override;

private:
    void swapRows(int a, int b);
    void selectOnly(int row);
    // What the list does when another window changed the session; the list's own changes are
    // already shown.
    void sessionElementsChanged();
    void sessionElementChosen(int index);

    bool m_changing = false; // while the list itself changes the session
};
