#pragma once

#include "reports/reportengine.h"

#include <QString>
#include <QTreeWidget>
#include <utility>
#include <vector>

class QMimeData;

// What the data tree hands out by dragging or choosing: a field of a data set, or an expression
// text ready for a memo (a variable, a system value).
struct TDataTreeEntry
{
    QString dataSet; // empty for an expression
    QString field;
    QString caption;
    QString text;    // the memo text it stands for: [d."Name"], [u_Company], [Page#]
};

// The data the designed report gets: one node per registered data set with its fields, the
// variables, and the system values. Used beside the canvas and inside the expression editor.
class TDataTree : public QTreeWidget
{
    Q_OBJECT
public:
    TDataTree(const std::vector<TReportData>& data,
              const std::vector<std::pair<QString, QString>>& variables,
              QWidget* parent = nullptr);

    // Shows `data` and `variables` in place of what the tree showed.
    void SetSources(const std::vector<TReportData>& data,
                    const std::vector<std::pair<QString, QString>>& variables);

    static QString MimeType();
    static QMimeData* MakeMimeData(const TDataTreeEntry& entry);
    // False when the mime data does not come from a data tree.
    static bool ReadMimeData(const QMimeData* mime, TDataTreeEntry& entry);
    // The entry of the current row; false on a heading.
    bool CurrentEntry(TDataTreeEntry& entry) const;
    // The leaf whose memo text is `text`, for tests and for finding a row by what it inserts.
    QTreeWidgetItem* FindText(const QString& text) const;

signals:
    // A leaf double-clicked or taken with Enter.
    void Chosen(const TDataTreeEntry& entry);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* AddLeaf(QTreeWidgetItem* parent, const QString& shown,
                             const TDataTreeEntry& entry);
    static bool EntryOf(const QTreeWidgetItem* item, TDataTreeEntry& entry);
};
