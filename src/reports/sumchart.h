#pragma once

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class TDataSet;

// The chart page of a summary window: the rows the window holds drawn as bars per person, per
// model or per month of the period. It reads the rows where they are held and runs no statement.
class TSumChart : public QWidget
{
    Q_OBJECT
public:
    enum TGrouping { ByPerson, ByModel, ByMonth };
    struct TBar {
        QString Label;
        double Value = 0;
        bool operator==(const TBar& other) const
        {
            return Label == other.Label && Value == other.Value;
        }
    };

    explicit TSumChart(QWidget* parent = nullptr);

    // `valueField` empty counts rows; `dateField` empty leaves out the chart per month, as the
    // summary rows carry no date.
    void SetSource(TDataSet* dataSet, const QString& personField, const QString& modelField,
                   const QString& valueField, const QString& dateField);
    // The period the rows were read for: the chart per month shows each of its months.
    void SetPeriod(const QDate& from, const QDate& to);
    void SetGrouping(TGrouping grouping);
    TGrouping Grouping() const { return m_grouping; }
    bool CanGroupByMonth() const { return !m_dateField.isEmpty(); }

    // The bars as drawn now; a person or model left empty gets a bar of its own.
    QList<TBar> Bars() const;
    void Refresh();
    // Writes the chart as a PNG picture; false when the file cannot be written.
    bool SaveImage(const QString& path);

    QChartView* View() const { return m_view; }

public slots:
    // Asks for a file and writes the picture; the message names the file that could not be
    // written.
    void ExportClick();

private:
    QPointer<TDataSet> m_dataSet;
    QString m_personField, m_modelField, m_valueField, m_dateField;
    QDate m_from, m_to;
    TGrouping m_grouping = ByPerson;
    QComboBox* m_choice;
    QChart* m_chart;
    QChartView* m_view;
};
