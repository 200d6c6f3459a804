#pragma once

#include "reports/preparedreport.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

class QFont;
class TDataSet;
class TReportTemplate;
struct TReportObject;

// A data set handed to a report under a name ("d", "c", "l"). The engine reads its rows in the
// order shown without moving its current row, so a grid over the same rows is not disturbed.
// A detail data set names its master and the two linking fields (client Id -> ClientId); the
// engine then prints, under each master row, the detail rows whose field matches.
struct TReportData
{
    TReportData() = default;
    TReportData(QString name, TDataSet* dataSet, QString masterName = {}, QString masterField = {},
                QString detailField = {})
        : name(std::move(name)), dataSet(dataSet), masterName(std::move(masterName)),
          masterField(std::move(masterField)), detailField(std::move(detailField))
    {
    }

    QString name;
    TDataSet* dataSet = nullptr;
    QString masterName;   // the master's report name, empty for none
    QString masterField;  // in the master
    QString detailField;  // in this data set
};

// The drawing operations of one object. The engine's pages and the designer's canvas both draw
// an object through these, so what is designed is what prints.
namespace ObjectOps {

// A memo's inner margins: its text stands this far in from its frame.
inline constexpr double GapX = 2;
inline constexpr double GapY = 1;

// The lines `text` breaks into between `memo`'s margins, in `font`.
QStringList MemoLines(const QFont& font, const QString& text, const TReportObject& memo);
// Appends the operations of `object` with its top-left corner at (x, y), `height` tall (a memo
// grown with its text or to its band is taller than designed): a memo's fill, its `lines` (from
// MemoLines) in the report's font `font`, its frame; a line; a shape; a picture, the report's
// picture `picture` (-1 for none), and its frame.
void Append(std::vector<TDrawOp>& ops, const TReportObject& object, double x, double y,
            double height, const QStringList& lines, quint16 font, int picture);
// `object` alone on a page, from (0, 0) at its own size, a memo showing `text` as it stands
// (expressions unevaluated): what a designer draws of it.
TPreparedReport Alone(const TReportObject& object, const QString& text);

} // namespace ObjectOps

// Prepares a template over data sets and variables into pages. Preparation runs in steps on the
// caller's thread, so a preview can show the first page at once and keep the window responsive;
// it never re-enters the event loop. Not for use off the GUI thread while the data sets' grids
// may change them.
class TReportEngine
{
public:
    // `templateName` names the template in error messages ("报表 101").
    TReportEngine(const TReportTemplate& report, std::vector<TReportData> data,
                  std::vector<std::pair<QString, QString>> variables, QString templateName);
    ~TReportEngine();

    // Prepares more pages for about `budgetMs` milliseconds; true when the report is complete.
    // Raises EError naming the template, the object and the expression that failed.
    bool Step(int budgetMs);
    // Prepares every page.
    void PrepareAll();
    bool Done() const;
    void Cancel();
    bool Cancelled() const;

    // The pages prepared so far; complete when Done().
    const TPreparedReport& Result() const;
    TPreparedReport TakeResult();

private:
    class TImpl;
    std::unique_ptr<TImpl> m_impl;
};
