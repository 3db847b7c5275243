/*
 * Loads a table of contents from an XML file into a tree of TTocNode, shows it as a two-column
 * item model (title and page), and writes it back. TTocModel owns the root node. Each index
 * carries its node as the internal pointer, and a node's row is found by searching its parent's
 * children. TPropertyEditLink edits cells with a line edit and parses pages before they reach
 * setData. It turns Up and Down in the editor into commit, close and a key posted to the view, so
 * the current row moves on.
 */
#include "app/settings/toc_tree.h"

#include "common/error.h"
#include "common/text_routines.h"
#include "common/xml_file.h"
#include "model/text_limits.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTreeView>

#include <algorithm>
#include <functional>

namespace {

// Recurses over element children only, so text and comments are skipped. Each element becomes a
// kind-1 node, appended in document order, holding its "page" and "value" attributes. A page text
// such as " 12 " is trimmed to 12. A page TryParseInt rejects throws, and the nodes added before
// it stay in parent.
void readItems(const pugi::xml_node &element, TTocNode &parent)
{
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString pageText = fromXml(child.attribute("page").value());
        int page = 0;
        if (!TryParseInt(pageText.trimmed(), page))
            throw TovexError(
                QStringLiteral("The table of contents holds an entry whose page \"%1\" is no number.").arg(pageText));
        auto node = std::make_unique<TTocNode>();
        node->parent = &parent;
        node->data.kind = 1;
        node->data.title = fromXml(child.attribute("value").value());
        node->data.page = page;
        TTocNode &added = *parent.children.emplace_back(std::move(node));
        if (child.first_child())
            readItems(child, added);
    }
}

// Writes the tree in the layout readItems reads: one "item" per child with "page" and "value", and
// that child's own children nested inside it.
void writeItems(pugi::xml_node parent, const TTocNode &node)
{
    for (const auto &child : node.children) {
        pugi::xml_node item = parent.append_child("item");
        item.append_attribute("page").set_value(child->data.page);
        SetXmlValue(item.append_attribute("value"), child->data.title.toStdString());
        writeItems(item, *child);
    }
}

// The node only points at parent; the caller must still insert it into parent's children for the
// tree to own it.
std::unique_ptr<TTocNode> newNode(TTocNode *parent, int page)
{
    auto node = std::make_unique<TTocNode>();
    node->parent = parent;
    node->data.kind = 1;
    node->data.title = QStringLiteral("Untitled");
    node->data.page = page;
    return node;
}

} // namespace

// A missing file leaves root as it is, without an error. The root element's name is not checked;
// only its children are read.
void ReadTocFile(const QString &fileName, TTocNode &root)
{
    if (!QFileInfo::exists(fileName))
        return;
    pugi::xml_document doc;
    LoadXmlDocument(doc, fileName);
    readItems(doc.document_element(), root);
}

void WriteTocFile(const QString &fileName, const TTocNode &root)
{
    pugi::xml_document doc;
    ResetXmlDocument(doc);
    writeItems(doc.append_child("toc"), root);
    // The target folder is created first, so saving into a folder that does not exist yet can
    // succeed.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    SaveXmlDocument(doc, fileName);
}

// ---- TTocModel ----

TTocModel::TTocModel(QObject *parent) : QAbstractItemModel(parent), m_root(std::make_unique<TTocNode>()) {}

TTocModel::~TTocModel() = default;

// On a throw the reset is still ended before rethrowing, so views are not left inside a reset. The
// model then keeps whatever entries were read before the failure.
void TTocModel::Load(const QString &fileName)
{
    beginResetModel();
    m_root = std::make_unique<TTocNode>();
    try {
        ReadTocFile(fileName, *m_root);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
}

void TTocModel::Save(const QString &fileName) const
{
    WriteTocFile(fileName, *m_root);
}

void TTocModel::Clear()
{
    beginResetModel();
    m_root = std::make_unique<TTocNode>();
    endResetModel();
}

// Counts every node below the hidden root at all depths. For example, two top entries with one
// child each give 4. The std::function lets the lambda call itself.
qsizetype TTocModel::EntryCount() const
{
    qsizetype count = 0;
    const std::function<void(const TTocNode &)> add = [&](const TTocNode &node) {
        for (const auto &child : node.children) {
            ++count;
            add(*child);
        }
    };
    add(*m_root);
    return count;
}

// An invalid index stands for the hidden root, so a parent index from Qt can be passed straight
// in.
TTocNode *TTocModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TTocNode *>(index.internalPointer()) : m_root.get();
}

// The root maps to an invalid index. Finding the row is a linear search among the siblings.
QModelIndex TTocModel::indexOf(TTocNode *node, int column) const
{
    if (!node || node == m_root.get())
        return {};
    const auto &siblings = node->parent->children;
    const auto it =
        std::find_if(siblings.begin(), siblings.end(), [node](const auto &item) { return item.get() == node; });
    return createIndex(static_cast<int>(it - siblings.begin()), column, node);
}

QModelIndex TTocModel::AppendNode(const QModelIndex &parent, int page)
{
    // Column 0 is used so that a page cell as parent still adds under the same entry, and
    // beginInsertRows gets the column-0 parent that rowCount answers for.
    TTocNode *owner = NodeOf(parent.siblingAtColumn(0));
    const int row = static_cast<int>(owner->children.size());
    beginInsertRows(parent.siblingAtColumn(0), row, row);
    owner->children.push_back(newNode(owner, page));
    endInsertRows();
    return indexOf(owner->children.back().get(), 0);
}

// An invalid sibling appends at the top level. A sibling at row 2 puts the new entry at row 3
// under the same parent.
QModelIndex TTocModel::InsertAfter(const QModelIndex &sibling, int page)
{
    if (!sibling.isValid())
        return AppendNode({}, page);
    TTocNode *node = NodeOf(sibling);
    TTocNode *owner = node->parent;
    const int row = sibling.row() + 1;
    beginInsertRows(sibling.parent(), row, row);
    owner->children.insert(owner->children.begin() + row, newNode(owner, page));
    endInsertRows();
    return indexOf(owner->children[static_cast<std::size_t>(row)].get(), 0);
}

void TTocModel::RemoveNodes(const QModelIndexList &indexes)
{
    // Both cells of one row give the same node, so duplicates are dropped below.
    std::vector<TTocNode *> nodes;
    for (const QModelIndex &index : indexes)
        if (index.isValid())
            nodes.push_back(NodeOf(index));
    // A node goes with an ancestor that goes too.
    auto hasAncestorIn = [&nodes](TTocNode *node) {
        for (TTocNode *up = node->parent; up; up = up->parent)
            if (std::find(nodes.begin(), nodes.end(), up) != nodes.end())
                return true;
        return false;
    };
    std::vector<TTocNode *> tops;
    for (TTocNode *node : nodes)
        if (!hasAncestorIn(node) && std::find(tops.begin(), tops.end(), node) == tops.end())
            tops.push_back(node);
    // Each row is looked up anew with indexOf, because earlier removals shift the rows of later
    // siblings.
    for (TTocNode *node : tops) {
        const QModelIndex index = indexOf(node, 0);
        beginRemoveRows(index.parent(), index.row(), index.row());
        node->parent->children.erase(node->parent->children.begin() + index.row());
        endRemoveRows();
    }
}

QModelIndex TTocModel::index(int row, int column, const QModelIndex &parent) const
{
    const TTocNode *owner = NodeOf(parent);
    // Only columns 0 and 1 exist. The index's pointer is the child node for either column.
    if (row < 0 || column < 0 || column > 1 || row >= static_cast<int>(owner->children.size()))
        return {};
    return createIndex(row, column, owner->children[static_cast<std::size_t>(row)].get());
}

QModelIndex TTocModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    return indexOf(NodeOf(child)->parent, 0);
}

int TTocModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as item views expect of a tree model.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(NodeOf(parent)->children.size());
}

int TTocModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TTocModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TTocNodeData &record = NodeOf(index)->data;
    // Display and edit use the same text; the page is shown in decimal.
    return index.column() == TitleColumn ? record.title : QString::number(record.page);
}

QVariant TTocModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == TitleColumn ? QStringLiteral("Title") : QStringLiteral("Page");
}

Qt::ItemFlags TTocModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only kind-1 nodes are editable, and every node built in this file has kind 1.
    if (NodeOf(index)->data.kind == 1)
        result |= Qt::ItemIsEditable;
    return result;
}

// An unchanged value returns true without setting changed or emitting dataChanged. Any column
// other than the title is treated as the page; a value toInt cannot read becomes 0.
bool TTocModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    TTocNodeData &record = NodeOf(index)->data;
    if (index.column() == TitleColumn) {
        const QString title = value.toString();
        if (title == record.title)
            return true;
        record.title = title;
    } else {
        const int page = value.toInt();
        if (page == record.page)
            return true;
        record.page = page;
    }
    record.changed = true;
    emit dataChanged(index, index);
    return true;
}

// ---- TPropertyEditLink ----

bool TPropertyEditLink::ParsePage(const QString &text, int &page)
{
    // Blank text counts as page 0; any other text is left to TryParseInt.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        page = 0;
        return true;
    }
    return TryParseInt(trimmed, page);
}

QWidget *TPropertyEditLink::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const TTocModel *>(index.model());
    // Returning no editor keeps other models and non-kind-1 nodes from being edited.
    if (!model || model->NodeOf(index)->data.kind != 1)
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("edt_property"));
    editor->setMaxLength(MaxCaptionLength);
    editor->setFrame(false);
    if (index.column() == TTocModel::PageColumn)
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), editor));
    return editor;
}

void TPropertyEditLink::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void TPropertyEditLink::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text();
    if (index.column() == TTocModel::TitleColumn) {
        model->setData(index, text, Qt::EditRole);
        return;
    }
    // When the page text does not parse, setData is not called and the old page stays.
    int page = 0;
    if (ParsePage(text, page))
        model->setData(index, page, Qt::EditRole);
}

void TPropertyEditLink::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    // The editor is widened to the right edge of its column as the header places it. The editor's
    // parent is taken as the viewport, so its grandparent is the tree view.
    QRect rect = option.rect;
    if (auto *view =
            qobject_cast<QTreeView *>(editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr)) {
        const QHeaderView *header = view->header();
        rect.setRight(header->sectionViewportPosition(index.column()) + header->sectionSize(index.column()) - 1);
    }
    editor->setGeometry(rect);
}

bool TPropertyEditLink::eventFilter(QObject *watched, QEvent *event)
{
    auto *editor = qobject_cast<QLineEdit *>(watched);
    if (editor && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            // Only Shift, Control and Alt count as held; any other modifier is ignored.
            const Qt::KeyboardModifiers held =
                key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            if (held != Qt::NoModifier)
                return true; // stays with the text box, moves nowhere
            // The view is taken before the editor is closed, since closing may delete the editor.
            QWidget *view = editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr;
            emit commitData(editor);
            emit closeEditor(editor, NoHint);
            // The key is posted rather than sent, so the view handles it after the editor has
            // closed and moves its current row up or down.
            if (view)
                QCoreApplication::postEvent(view, new QKeyEvent(QEvent::KeyPress, key->key(), Qt::NoModifier));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
