/*
 * Fills a tree with one folder per report data set and its fields, a folder of variables, and a
 * folder of system values. Each leaf carries a TDataTreeEntry packed as four strings under a
 * private item role. Double-click and Enter emit Chosen with the leaf's entry, and dragging
 * serialises the entry into a private mime type plus plain text. Folder items carry no entry, so
 * EntryOf, CurrentEntry and the drag code all skip them.
 */
#include "reports/designer/datatree.h"

#include "data/dataset.h"
#include "data/field.h"

#include <QDataStream>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>

namespace {

// A role past Qt::UserRole, so it does not collide with the display, tooltip or icon data of the
// item.
enum { EntryRole = Qt::UserRole + 1 };

// Field order: data set, field, caption, text. Unpack and the mime stream depend on this same
// order.
QStringList Pack(const TDataTreeEntry& e)
{
    return {e.dataSet, e.field, e.caption, e.text};
}

TDataTreeEntry Unpack(const QStringList& list)
{
    TDataTreeEntry e;
    // Any other size leaves every field empty rather than shifting values into the wrong fields.
    if (list.size() == 4) {
        e.dataSet = list[0];
        e.field = list[1];
        e.caption = list[2];
        e.text = list[3];
    }
    return e;
}

} // namespace

TDataTree::TDataTree(const std::vector<TReportData>& data,
                     const std::vector<std::pair<QString, QString>>& variables, QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("treData"));
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree is filled through the same path that later refreshes it.
    SetSources(data, variables);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        TDataTreeEntry e;
        if (EntryOf(item, e))
            emit Chosen(e);
    });
}

void TDataTree::SetSources(const std::vector<TReportData>& data,
                           const std::vector<std::pair<QString, QString>>& variables)
{
    // Everything is rebuilt from scratch, so any expansion or selection the user had is lost.
    clear();
    for (const TReportData& d : data) {
        auto* node = new QTreeWidgetItem(this, {d.name});
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        // A data set entry with no data set object still gets its folder, but the folder has no
        // leaves.
        if (!d.dataSet)
            continue;
        for (int i = 0; i < d.dataSet->FieldCount(); ++i) {
            const TField* f = d.dataSet->Field(i);
            const QString caption = f->DisplayLabel();
            // For example, field "Name" with label "姓名" shows "Name — 姓名". An empty label, or one
            // equal to the field name, shows just "Name".
            const QString shown = caption.isEmpty() || caption == f->FieldName()
                                      ? f->FieldName()
                                      : QStringLiteral("%1 — %2").arg(f->FieldName(), caption);
            AddLeaf(node, shown,
                    {d.name, f->FieldName(), caption.isEmpty() ? f->FieldName() : caption,
                     QStringLiteral("[%1.\"%2\"]").arg(d.name, f->FieldName())});
        }
    }

    auto* vars = new QTreeWidgetItem(this, {QStringLiteral("变量")});
    vars->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // Duplicates are compared case-insensitively and the first spelling wins. For example, if
    // "Company" is listed before "company", only "Company" appears.
    QSet<QString> seen;
    for (const auto& [name, value] : variables) {
        if (seen.contains(name.toLower()))
            continue;
        seen.insert(name.toLower());
        AddLeaf(vars, name, {{}, {}, name, QStringLiteral("[%1]").arg(name)});
    }

    auto* system = new QTreeWidgetItem(this, {QStringLiteral("系统")});
    system->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    // The captions are UTF-8 literals and the memo texts are ASCII, which is why they are decoded
    // with fromUtf8 and fromLatin1 respectively.
    const std::pair<const char*, const char*> values[] = {
        {"页码", "[Page#]"}, {"总页数", "[TotalPages#]"}, {"日期", "[Date]"}, {"时间", "[Time]"}};
    for (const auto& [caption, text] : values) {
        const QString c = QString::fromUtf8(caption);
        const QString t = QString::fromLatin1(text);
        AddLeaf(system, QStringLiteral("%1  %2").arg(c, t), {{}, {}, c, t});
    }
    expandAll();
}

QTreeWidgetItem* TDataTree::AddLeaf(QTreeWidgetItem* parent, const QString& shown,
                                    const TDataTreeEntry& entry)
{
    auto* item = new QTreeWidgetItem(parent, {shown});
    item->setData(0, EntryRole, Pack(entry));
    item->setToolTip(0, entry.text);
    // Only leaves get explicit flags including drag. Folders keep their default flags and carry no
    // entry, so nothing can be dragged from them.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    return item;
}

bool TDataTree::EntryOf(const QTreeWidgetItem* item, TDataTreeEntry& entry)
{
    if (!item)
        return false;
    const QStringList packed = item->data(0, EntryRole).toStringList();
    // Folders have no EntryRole data, so the list is empty and they are rejected here.
    if (packed.size() != 4)
        return false;
    entry = Unpack(packed);
    return true;
}

QString TDataTree::MimeType()
{
    return QStringLiteral("application/x-tesoral-report-data");
}

QMimeData* TDataTree::MakeMimeData(const TDataTreeEntry& entry)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The QStringList goes through QDataStream, and ReadMimeData reads it back with the same
    // stream operator.
    out << Pack(entry);
    auto* mime = new QMimeData;
    mime->setData(MimeType(), bytes);
    // Other programs (and the expression editor's text) take the memo text.
    mime->setText(entry.text);
    return mime;
}

bool TDataTree::ReadMimeData(const QMimeData* mime, TDataTreeEntry& entry)
{
    if (!mime || !mime->hasFormat(MimeType()))
        return false;
    QByteArray bytes = mime->data(MimeType());
    QDataStream in(&bytes, QIODevice::ReadOnly);
    QStringList packed;
    in >> packed;
    // A truncated or foreign payload fails either the stream status check or the four-field check.
    if (in.status() != QDataStream::Ok || packed.size() != 4)
        return false;
    entry = Unpack(packed);
    // An entry without memo text is refused, because it would insert nothing.
    return !entry.text.isEmpty();
}

bool TDataTree::CurrentEntry(TDataTreeEntry& entry) const
{
    return EntryOf(currentItem(), entry);
}

QTreeWidgetItem* TDataTree::FindText(const QString& text) const
{
    // QTreeWidgetItemIterator takes a non-const tree, so the const method casts constness away
    // only to walk the items. The first match in tree order is returned.
    for (QTreeWidgetItemIterator it(const_cast<TDataTree*>(this)); *it; ++it) {
        TDataTreeEntry e;
        if (EntryOf(*it, e) && e.text == text)
            return *it;
    }
    return nullptr;
}

QMimeData* TDataTree::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    TDataTreeEntry e;
    // Only the first dragged item counts. Single selection mode normally makes it the only one.
    if (items.isEmpty() || !EntryOf(items.front(), e))
        return nullptr;
    return MakeMimeData(e);
}

QStringList TDataTree::mimeTypes() const
{
    return {MimeType()};
}

void TDataTree::keyPressEvent(QKeyEvent* event)
{
    // Enter on a folder has no entry, so it falls through to the default tree handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        TDataTreeEntry e;
        if (CurrentEntry(e)) {
            emit Chosen(e);
            event->accept();
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}
