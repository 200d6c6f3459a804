#pragma once

#include "reports/designer/designdocument.h"
#include "reports/reportengine.h"

#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QTreeWidget;
struct TPropertyDesc;

// The properties of the selected bands and objects, one row of the property table each where
// the row applies to all of them, under the table's headings. A row shows the value they share
// (empty when they differ); a change is one "set property" step of the document.
class TObjectInspector : public QWidget
{
    Q_OBJECT
public:
    TObjectInspector(TDesignDocument& document, const std::vector<TReportData>& data,
                     const std::vector<std::pair<QString, QString>>& variables,
                     QWidget* parent = nullptr);

    void SetSelection(const QList<TDesignId>& ids);
    QList<TDesignId> Selection() const { return m_ids; }
    // The names of the rows shown, in their order.
    QStringList Rows() const;
    // The editor of the row `name`, or nullptr when the row is not shown.
    QWidget* Editor(const QString& name) const;
    // Opens the text editor on the Text row of the selection.
    void EditText();
    // The focus to the first row's editor (a band's title double-clicked on the canvas).
    void FocusFirstRow();
    // The rows' editors in their order, for the window's tab order.
    QList<QWidget*> Editors() const;

private:
    struct TRow
    {
        const TPropertyDesc* desc;
        QWidget* editor;
        std::function<void(const QVariant&)> show;
    };

    void Build();
    void Refresh();
    bool Applies(const TPropertyDesc& desc) const;
    TRow MakeRow(const TPropertyDesc& desc, QWidget* parent);
    void Commit(const TPropertyDesc& desc, const QVariant& value);
    QString Heading() const;

    TDesignDocument& m_doc;
    const std::vector<TReportData>& m_data;
    const std::vector<std::pair<QString, QString>>& m_variables;
    QList<TDesignId> m_ids;
    QList<const TPropertyDesc*> m_shown;
    std::vector<TRow> m_rows;
    bool m_updating = false;
    QLabel* m_heading;
    QTreeWidget* m_tree;
};
