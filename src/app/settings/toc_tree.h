// The table of contents as the settings dialog edits it: a tree model over toc.xml's entries
// and the in-place editor of its cells.
#pragma once

#include <QAbstractItemModel>
#include <QStyledItemDelegate>

#include <memory>
#include <vector>

// The record every node carries.
struct TTocNodeData
{
    quint8 kind = 0;      // 1: edited with a text box (every node made here); 0: not filled yet
    QString title;        // "value" in toc.xml
    qint32 page = 0;      // "page" in toc.xml, counted from 1; 0 opens no page
    bool changed = false; // an edit changed the title or the page
};

struct TTocNode
{
    TTocNodeData data;
    TTocNode *parent = nullptr;
    std::vector<std::unique_ptr<TTocNode>> children;
};

// Reads toc.xml into root's children (any element names; nested elements are sub-entries). A
// missing file gives no entries. Throws TovexError for a malformed file or an entry whose "page"
// is missing or no whole number; the entries read before it stay.
void ReadTocFile(const QString &fileName, TTocNode &root);
// Writes root's children as toc.xml: root "toc", nested "item" elements with "page" before
// "value"; the folder is made when missing. Throws TovexError when it cannot be written.
void WriteTocFile(const QString &fileName, const TTocNode &root);

// Two columns, "Title" and "Page", over a tree of TTocNode. UI thread only.
class TTocModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum { TitleColumn = 0, PageColumn = 1 };

    explicit TTocModel(QObject *parent = nullptr);
    ~TTocModel() override;

    // Replaces the tree by the entries of toc.xml (see ReadTocFile); on an error the entries read
    // before it are shown and the error is thrown on.
    void Load(const QString &fileName);
    void Save(const QString &fileName) const;
    void Clear();

    // A new node "Untitled" on page at the end of parent's children (the top level for an invalid
    // parent), or right after sibling. Returns its index (column 0).
    QModelIndex AppendNode(const QModelIndex &parent, int page);
    QModelIndex InsertAfter(const QModelIndex &sibling, int page);
    // Removes the nodes of indexes with their children (an index whose ancestor is also given
    // goes with that ancestor).
    void RemoveNodes(const QModelIndexList &indexes);

    // The entries at every depth, as a table of contents read from a project counts them.
    qsizetype EntryCount() const;

    TTocNode *NodeOf(const QModelIndex &index) const;
    const TTocNode &Root() const { return *m_root; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Edits store into the record: a title as typed, a page as a whole number (see
    // TPropertyEditLink); the changed flag is set and the cell repainted only when the value differs.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QModelIndex indexOf(TTocNode *node, int column) const;

    std::unique_ptr<TTocNode> m_root;
};

// The in-place editor of the Content tree: a single-line text box over the whole width of the
// edited column. Enter stores, Escape drops, Up and Down without modifiers store and move to the
// neighbouring node; in the "Page" column only digits and "." can be typed. A page text that is no
// whole number ("1.5", ".") keeps the old page. Nodes whose record is not filled are not edited.
class TPropertyEditLink : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The page column's text as a page: trimmed, empty counts as 0; false when it is no whole number.
    static bool ParsePage(const QString &text, int &page);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
