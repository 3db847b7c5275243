/*
 * Lists the design session's elements after element 0 as rows of a two-column tree list and sends
 * the list's delete, move and click commands to the session. Row r stands for element r + 1 in
 * every method. Each command sets m_changing through QScopedValueRollback while it calls the
 * session, so the session signals its own change triggers do not refill or reselect the list. A
 * queued ModelChanged refresh only rewrites row texts. Mouse releases and Delete keys reach the
 * commands through eventFilter; the buttons and the context menu call the same command methods.
 */
#include "app/tools/tool_layer_form.h"

#include "app/flash/design_session.h"
#include "app/tools/element_kind.h"
#include "app/tools/tool_icons.h"
#include "common/log.h"
#include "model/page_elements.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Also sizes the list: its height is this minus the title and bottom bars and 6-unit margins above
// and below.
constexpr int ClientHeight = 162;

// Caption and detail of an element's row.
std::pair<QString, QString> rowTexts(const TBasicVisualPageElement *element)
{
    // The static casts rely on ElementKindOf having already tested the class with dynamic_cast.
    // Image comes from both TMGif and TMImg, so its source is read through
    // TBasicVisualPageFileElement.
    switch (ElementKindOf(element)) {
    case TElementKind::HotSpot:
        return {QStringLiteral("HotSpot"), static_cast<const TMArea *>(element)->target};
    case TElementKind::Sound:
        return {QStringLiteral("Sound"), SourceFileName(static_cast<const TMSnd *>(element)->src())};
    case TElementKind::Text:
        return {QStringLiteral("Text"), static_cast<const TMTxt *>(element)->content};
    case TElementKind::Video:
        return {QStringLiteral("Video"), SourceFileName(static_cast<const TMVid *>(element)->src())};
    case TElementKind::Swf:
        return {QStringLiteral("Flash"), SourceFileName(static_cast<const TMImg *>(element)->src())};
    case TElementKind::YouTube:
        return {QStringLiteral("YouTube"), static_cast<const TMImg *>(element)->url};
    case TElementKind::Image:
        return {QStringLiteral("Image"),
                SourceFileName(static_cast<const TBasicVisualPageFileElement *>(element)->src())};
    case TElementKind::None:
        break;
    }
    // A plain element gives an empty caption and detail. It still gets a row, so rows keep
    // matching elements by position.
    return {};
}

} // namespace

TToolLayerForm::TToolLayerForm(QWidget *owner)
    : TToolWindow(QStringLiteral("ToolLayerForm"), QStringLiteral("Layout"), 300, ClientHeight, owner)
{
    QWidget *body = Body();
    rlv_display = new QTreeWidget(body);
    rlv_display->setObjectName(QStringLiteral("rlv_display"));
    rlv_display->setHeaderLabels({QStringLiteral("Elem"), QStringLiteral("Detail")});
    rlv_display->setRootIsDecorated(false);
    rlv_display->setItemsExpandable(false);
    rlv_display->setUniformRowHeights(true);
    rlv_display->setSelectionMode(QAbstractItemView::SingleSelection);
    rlv_display->setSelectionBehavior(QAbstractItemView::SelectRows);
    rlv_display->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rlv_display->setAllColumnsShowFocus(true);
    rlv_display->setTextElideMode(Qt::ElideRight);
    rlv_display->header()->setStretchLastSection(false);
    rlv_display->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rlv_display->header()->setSectionsMovable(false);
    rlv_display->setGeometry(6, 6, 249, ClientHeight - TitleHeight - BottomHeight - 12);
    rlv_display->setColumnWidth(0, 72);
    rlv_display->setColumnWidth(1, 175);
    // Keys arrive at the list itself, but mouse events arrive at its viewport, so both are
    // filtered.
    rlv_display->installEventFilter(this);
    rlv_display->viewport()->installEventFilter(this);

    pm_layer = new QMenu(this);
    pm_layer->setObjectName(QStringLiteral("pm_layer"));
    connect(pm_layer->addAction(QStringLiteral("Delete")), &QAction::triggered, this,
            &TToolLayerForm::DeleteSelectedRow);
    pm_layer->addSeparator();
    connect(pm_layer->addAction(QStringLiteral("Move Up")), &QAction::triggered, this, &TToolLayerForm::rbt_upClick);
    connect(pm_layer->addAction(QStringLiteral("Move Down")), &QAction::triggered, this,
            &TToolLayerForm::rbt_downClick);
    rlv_display->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rlv_display, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pm_layer->popup(rlv_display->viewport()->mapToGlobal(at)); });

    // Each command button is 30 x 30 at x 262, right of the list. Tops 6, 42 and 78 stack them 36
    // apart.
    const auto commandButton = [this, body](QToolButton *&button, const char *name, const char *hint,
                                            TToolPicture picture, int top, void (TToolLayerForm::*command)()) {
        button = new QToolButton(body);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(hint));
        button->setAccessibleName(QString::fromLatin1(hint));
        button->setAutoRaise(true);
        button->setIcon(ToolPictureIcon(picture, 22));
        button->setIconSize(QSize(22, 22));
        button->setGeometry(262, top, 30, 30);
        connect(button, &QToolButton::clicked, this, command);
    };
    commandButton(rbt_del, "rbt_del", "Delete", TToolPicture::Delete, 6, &TToolLayerForm::DeleteSelectedRow);
    commandButton(rbt_up, "rbt_up", "Move to front", TToolPicture::ToFront, 42, &TToolLayerForm::rbt_upClick);
    commandButton(rbt_down, "rbt_down", "Move to behind", TToolPicture::ToBehind, 78, &TToolLayerForm::rbt_downClick);
}

void TToolLayerForm::sessionChanged()
{
    // With no session nothing is connected, and Refill below just empties the list.
    if (TDesignSession *session = Session()) {
        connect(session, &TDesignSession::ElementsChanged, this, &TToolLayerForm::sessionElementsChanged);
        connect(session, &TDesignSession::ElementChosen, this, &TToolLayerForm::sessionElementChosen);
        // An edited text or file shows once the edit is over.
        connect(session, &TDesignSession::ModelChanged, this, &TToolLayerForm::RefreshRows, Qt::QueuedConnection);
    }
    Refill();
}

void TToolLayerForm::sessionElementsChanged()
{
    // A change made by the list's own command is already shown; refilling would also drop its
    // selection.
    if (!m_changing)
        Refill();
}

void TToolLayerForm::sessionElementChosen(int index)
{
    if (m_changing)
        return;
    // Only a real element's index refills. Index 0 falls through to SelectRow(0), which logs and
    // clears the selection.
    if (index > 0)
        Refill();
    SelectRow(index);
}

void TToolLayerForm::Refill()
{
    rlv_display->clear();
    // Without a session or an element list the list stays empty.
    if (!Session() || !Session()->Elements())
        return;
    const TBasicVisualPageElements &elements = *Session()->Elements();
    // Starting at 1 leaves out element 0, the page picture.
    for (int i = 1; i < elements.Count(); ++i)
        AddRow(elements.GetItem(i));
}

void TToolLayerForm::AddRow(const TBasicVisualPageElement *element)
{
    const auto [caption, detail] = rowTexts(element);
    auto *item = new QTreeWidgetItem(rlv_display, {caption, detail});
    item->setToolTip(1, detail);
}

void TToolLayerForm::RefreshRows()
{
    // Rows are rewritten only when there is exactly one row for each element after the first: 4
    // elements need 3 rows. Otherwise nothing changes until a Refill.
    if (!Session() || !Session()->Elements() || Session()->Elements()->Count() != RowCount() + 1)
        return;
    for (int row = 0; row < RowCount(); ++row) {
        const auto [caption, detail] = rowTexts(Session()->Elements()->GetItem(row + 1));
        QTreeWidgetItem *item = rlv_display->topLevelItem(row);
        item->setText(0, caption);
        item->setText(1, detail);
        item->setToolTip(1, detail);
    }
}

int TToolLayerForm::RowCount() const
{
    return rlv_display->topLevelItemCount();
}

int TToolLayerForm::SelectedRow() const
{
    const QList<QTreeWidgetItem *> selected = rlv_display->selectedItems();
    // The list allows one selected row, so the first selected item is the only one.
    return selected.isEmpty() ? -1 : rlv_display->indexOfTopLevelItem(selected.first());
}

bool TToolLayerForm::IsBadRow(int row) const
{
    if (row >= 0 && row < RowCount())
        return false;
    // A missing selection (-1) is also logged, so a command with nothing selected leaves a log
    // line.
    AppLog().Write(QStringLiteral("SelectId: %1 but the elem count:%2").arg(row).arg(RowCount()));
    return true;
}

void TToolLayerForm::selectOnly(int row)
{
    // topLevelItem returns null for a row out of range, so -1 or a too-large row only clears the
    // selection.
    QTreeWidgetItem *item = row >= 0 ? rlv_display->topLevelItem(row) : nullptr;
    rlv_display->clearSelection();
    if (!item)
        return;
    rlv_display->setCurrentItem(item);
    item->setSelected(true);
    rlv_display->scrollToItem(item);
}

void TToolLayerForm::SelectRow(int index)
{
    // SelectRow(3) selects row 2. SelectRow(0) asks for row -1, which is logged and clears the
    // selection.
    selectOnly(IsBadRow(index - 1) ? -1 : index - 1);
}

// Swaps the texts instead of the items: the items stay in place and selectOnly then moves the
// selection.
void TToolLayerForm::swapRows(int a, int b)
{
    QTreeWidgetItem *first = rlv_display->topLevelItem(a);
    QTreeWidgetItem *second = rlv_display->topLevelItem(b);
    for (int column = 0; column < 2; ++column) {
        const QString text = first->text(column);
        first->setText(column, second->text(column));
        second->setText(column, text);
    }
    first->setToolTip(1, first->text(1));
    second->setToolTip(1, second->text(1));
}

void TToolLayerForm::DeleteSelectedRow()
{
    const int row = SelectedRow();
    if (IsBadRow(row) || !Session())
        return;
    // While this is set, the signals sent by RemoveElement and ChooseElement are ignored; it is
    // reset when the method returns.
    const QScopedValueRollback changing(m_changing, true);
    // RemoveElement acts on the session's current index, so that index is set first.
    Session()->SetIndex(row + 1);
    Session()->RemoveElement();
    delete rlv_display->takeTopLevelItem(row);
    // The next element now stands in the deleted one's place; after the last there is none.
    SelectRow(row + 1);
    // With 3 rows, deleting row 2 leaves RowCount 2 == row, so element 0 is chosen. Deleting row 0
    // chooses element 1, the element that took its place.
    Session()->ChooseElement(row == RowCount() ? 0 : row + 1);
}

void TToolLayerForm::rbt_downClick()
{
    const int row = SelectedRow();
    // Both the selected row and the one after it must exist; each missing one is logged.
    if (IsBadRow(row) || IsBadRow(row + 1) || !Session())
        return;
    const QScopedValueRollback changing(m_changing, true);
    // Element row + 1 moves to position row + 2. The two rows then swap texts, so the list matches
    // without a refill, and the moved row stays selected.
    Session()->MoveElement(row + 1, row + 2);
    swapRows(row, row + 1);
    selectOnly(row + 1);
}

void TToolLayerForm::rbt_upClick()
{
    const int row = SelectedRow();
    // A check of row - 1 alone covers both cases: nothing selected (-1 gives -2) and the first row
    // (0 gives -1). Either way row itself is a valid row.
    if (IsBadRow(row - 1) || !Session())
        return;
    const QScopedValueRollback changing(m_changing, true);
    // Element row + 1 moves to position row; the rows swap and the moved row stays selected.
    Session()->MoveElement(row + 1, row);
    swapRows(row - 1, row);
    selectOnly(row - 1);
}

void TToolLayerForm::rlv_displayClick()
{
    if (!Session())
        return;
    const int row = SelectedRow();
    // A click that left no row selected, such as on empty space, restores the row of the session's
    // current element.
    if (row < 0) {
        SelectRow(Session()->Index());
        return;
    }
    const QScopedValueRollback changing(m_changing, true);
    Session()->SetIndex(row + 1);
    // The index is set before SendSelectElem and ChooseElement, which work from it. m_changing
    // keeps the ElementChosen echo from refilling the list.
    Session()->SendSelectElem();
    Session()->ChooseElement(row + 1);
}

void TToolLayerForm::FitHeight()
{
    // Only the height is reset; the width stays as it is.
    resize(width(), ClientHeight);
}

bool TToolLayerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == rlv_display->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // After the list has taken the click into its selection.
        QMetaObject::invokeMethod(this, &TToolLayerForm::rlv_displayClick, Qt::QueuedConnection);
        // Returning false lets the list still process the click and update its selection.
        return false;
    }
    if (watched == rlv_display && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Delete, and the decimal point of the numeric keypad (Delete with Num Lock off).
        if (key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Period && (key->modifiers() & Qt::KeypadModifier))) {
            DeleteSelectedRow();
            // The key is consumed, so the list does not also act on it.
            return true;
        }
    }
    // Other events of the list and its viewport pass unchanged; the base filter handles only the
    // objects it watches.
    if (watched == rlv_display || watched == rlv_display->viewport())
        return false;
    return TToolWindow::eventFilter(watched, event);
}
