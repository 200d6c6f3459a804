#pragma once

#include <QString>
#include <QStringList>
#include <functional>

struct TPreparedReport;

// The exports of a prepared report. Each raises EError with a message naming the file when it
// cannot be written, and for a report without pages; `progress` (may be empty) gets the page done
// and may return false to stop, in which case the partial file is removed and the function
// returns false. Files are written beside the target and moved over it when whole, so a file of
// the same name stays as it was when an export stops or fails.
namespace ReportExport {

using TProgress = std::function<bool(int done, int total)>;

// "无法写入文件 <name>: <reason>", the message every export raises for a file it cannot write.
QString WriteErrorMessage(const QString& fileName, const QString& reason);
// The program named as the documents' creator.
QString Creator();

// Vector PDF with embedded fonts, the page size and orientation of each page.
bool ToPdf(const TPreparedReport& report, const QString& fileName, const TProgress& progress = {},
           const QString& title = {});
// One picture a page: "name.png" gives name.png for one page, name_1.png, name_2.png ... for more.
// `format` is "PNG" or "JPEG"; a name without an extension gets the format's. White paper; JPEG
// at quality 90. Returns the files written through `written`. Raises EError for a `dpi` outside
// 1 to 1200.
bool ToImages(const TPreparedReport& report, const QString& fileName, const char* format, int dpi,
              QStringList* written = nullptr, const TProgress& progress = {});
// An RTF document: each page a section of the same paper size, each text in a frame where it was.
bool ToRtf(const TPreparedReport& report, const QString& fileName, const TProgress& progress = {});
// An .xlsx workbook: one sheet; a grid built from the texts' edges, each text in the cell under
// its top-left corner (merged across the cells it spans), numbers as numbers with their format.
bool ToXlsx(const TPreparedReport& report, const QString& fileName, const TProgress& progress = {});

} // namespace ReportExport
