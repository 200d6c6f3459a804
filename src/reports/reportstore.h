#pragma once

#include <QByteArray>
#include <QString>

class TDatabase;

// The report table: one template per report number, stored whole as binary data. Every statement
// takes its values as parameters, so a title with a quote or a percent sign is stored as typed.
namespace ReportStore {

// The stored template of `number`; empty when the number has no row or its template is empty.
// `title`, when given, receives the row's title.
QByteArray LoadTemplate(TDatabase& database, int number, QString* title = nullptr);
// Updates the row of `number`, or inserts one holding only the number and the template.
void SaveTemplate(TDatabase& database, int number, const QByteArray& bytes);
// Adds a report to `groupId` under the largest number plus one (1 in an empty table); when
// another workstation takes that number at the same moment, the next free one is used.
int AddReport(TDatabase& database, const QString& title, int groupId);
void RenameReport(TDatabase& database, int number, const QString& title);
void DeleteReport(TDatabase& database, int number);

} // namespace ReportStore
