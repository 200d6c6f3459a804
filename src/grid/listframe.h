#pragma once

#include "widgets/afrm.h"

#include <QKeySequence>
#include <QList>
#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class TDBGrid;
class TField;
class TRecordSet;
class TmqPopupMenu;

// The panel every list window is made of: a row of live filter boxes, the count of rows held, the
// grid over a record set and the grid's pop-up menu. A window adds its boxes and its commands;
// the frame does the wiring (filtering as the operator types, the count, the menu's keys, the
// double click).
class TListFrame : public TBaseFrame
{
    Q_OBJECT
public:
    explicit TListFrame(QWidget* parent = nullptr);

    // Shows `recordSet` in the grid, with the layout stored under `gridNumber`.
    void SetRecordSet(TRecordSet* recordSet, int gridNumber);
    TRecordSet* RecordSet() const { return m_recordSet; }
    TDBGrid* Grid() const { return m_grid; }
    TmqPopupMenu* Menu() const { return m_menu; }

    // A box above the grid that shows only the rows whose `column` contains what is typed.
    QLineEdit* AddFilterBox(const char* name, const QString& caption, const QString& column);
    // A drop-down of `fields` and a box: the rows whose chosen field contains what is typed.
    void AddFieldFilter(const char* comboName, const char* editName, const QString& caption,
                        const QList<TField*>& fields);
    QComboBox* FieldChooser() const { return m_chooser; }
    QLineEdit* FieldValueBox() const { return m_chooserValue; }

    // The label "共 n 条记录" at the end of the filter row: the rows held, whatever the filter.
    void ShowCount(const char* name);
    QString CountText() const;

    // An item of the grid's menu; its key works wherever the focus is inside the frame.
    QAction* AddCommand(const QString& caption, std::function<void()> command,
                        const QKeySequence& key = QKeySequence());
    void AddSeparator();
    // The column chooser and the layout saving, under the window's own captions.
    void AddColumnTools(const QString& pickCaption, const QString& saveCaption);
    // What a double click on a row does.
    void SetOpenCommand(std::function<void()> command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGridLayout* FilterRow();
    void Filter(const QString& column, const QString& typed);
    void UpdateCount();

    TRecordSet* m_recordSet = nullptr;
    TDBGrid* m_grid;
    TmqPopupMenu* m_menu;
    QWidget* m_filterPanel = nullptr;
    QGridLayout* m_filterRow = nullptr;
    QComboBox* m_chooser = nullptr;
    QLineEdit* m_chooserValue = nullptr;
    QLabel* m_count = nullptr;
    std::function<void()> m_open;
};
