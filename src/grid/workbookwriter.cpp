#include "grid/workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>
#include <zlib.h>

TWorkbookWriter::TWorkbookWriter(const QString& path, const QList<TSheetColumn>& columns,
                                 int sheetRows)
    : m_path(path), m_columns(columns), m_sheetRows(std::clamp(sheetRows, 2, SheetRows))
{
}

TWorkbookWriter::~TWorkbookWriter()
{
    Discard();
}

bool TWorkbookWriter::Fail(const QString& message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

QString NewPartFileBeside(const QString& target, QString& error)
{
    const QFileInfo info(target);
    const quint32 tag = QRandomGenerator::global()->generate();
    const QString path = info.dir().filePath(QStringLiteral(".%1.%2.part")
                                                 .arg(info.fileName())
                                                 .arg(tag, 8, 16, QLatin1Char('0')));
    QFile part(path);
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = part.errorString();
        return {};
    }
    return path;
}

bool TWorkbookWriter::Check(int result, const QString& what)
{
    if (result == LXW_NO_ERROR)
        return true;
    const QString reason = QString::fromUtf8(lxw_strerror(lxw_error(result)));
    return Fail(QStringLiteral("%1: %2").arg(what, reason));
}

bool TWorkbookWriter::Open()
{
    // The part file beside the target shows at once whether the folder takes a file, before any
    // row is written; the library then writes over it.
    QString error;
    m_partPath = NewPartFileBeside(m_path, error);
    if (m_partPath.isEmpty())
        return Fail(error);
    const QByteArray name = QFile::encodeName(m_partPath);
    // The sheets' rows go through temporary files beside the workbook: /tmp may be held in
    // memory, which a million rows must not fill.
    m_tmpDir = QFile::encodeName(QFileInfo(m_partPath).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE; // each row goes to disk when the next one starts
    options.tmpdir = m_tmpDir.data();
    m_book = workbook_new_opt(name.constData(), &options);
    if (!m_book)
        return Fail(QStringLiteral("无法创建 Excel 工作簿"));
    m_text = workbook_add_format(m_book);
    m_header = workbook_add_format(m_book);
    if (!m_text || !m_header)
        return Fail(QStringLiteral("无法创建 Excel 工作簿"));
    format_set_num_format(m_text, "@");
    format_set_num_format(m_header, "@");
    format_set_bold(m_header);
    return AddSheet();
}

bool TWorkbookWriter::AddSheet()
{
    m_sheet = workbook_add_worksheet(m_book, nullptr);
    if (!m_sheet)
        return Fail(QStringLiteral("无法添加第 %1 张工作表").arg(m_sheets + 1));
    ++m_sheets;
    m_row = 0;
    for (int c = 0; c < m_columns.size(); ++c) {
        const double width = m_columns[c].Width > 0 ? m_columns[c].Width : LXW_DEF_COL_WIDTH;
        if (!Check(worksheet_set_column(m_sheet, lxw_col_t(c), lxw_col_t(c), width, m_text),
                   QStringLiteral("设置第 %1 列的宽度时出错").arg(c + 1)))
            return false;
        const QByteArray title = m_columns[c].Title.toUtf8();
        if (!title.isEmpty() &&
            !Check(worksheet_write_string(m_sheet, 0, lxw_col_t(c), title.constData(), m_header),
                   QStringLiteral("写入第 %1 张工作表的标题行时出错").arg(m_sheets)))
            return false;
    }
    return true;
}

bool TWorkbookWriter::NextRow()
{
    if (!m_sheet || !m_error.isEmpty())
        return false;
    if (m_row + 1 >= m_sheetRows && !AddSheet())
        return false;
    ++m_row;
    ++m_dataRows;
    return true;
}

bool TWorkbookWriter::WriteCell(int column, const char* utf8)
{
    if (!m_sheet || !m_error.isEmpty())
        return false;
    return Check(worksheet_write_string(m_sheet, lxw_row_t(m_row), lxw_col_t(column), utf8, m_text),
                 QStringLiteral("写入第 %1 条记录第 %2 列时出错").arg(m_dataRows).arg(column + 1));
}

bool TWorkbookWriter::WriteText(int column, QStringView text)
{
    if (text.isEmpty())
        return m_error.isEmpty();
    if (text.size() > CellChars) {
        // Cut where a cell ends, but never between the two halves of a surrogate pair.
        qsizetype keep = CellChars;
        if (text[keep - 1].isHighSurrogate())
            --keep;
        text = text.first(keep);
        ++m_cutTexts;
    }
    return WriteCell(column, text.toUtf8().constData());
}

bool TWorkbookWriter::WriteUtf8(int column, const QByteArray& text)
{
    // Bytes that are no UTF-8 (written by another program) or hold a NUL would break the sheet's
    // XML or cut the cell: they go through the decoder, which replaces what it cannot read.
    if (text.contains('\0') || !QUtf8StringView(text).isValidUtf8())
        return WriteText(column, QString::fromUtf8(text).remove(QChar(0)));
    // A text of no more bytes than a cell has characters fits whatever it holds.
    if (text.size() <= CellChars)
        return text.isEmpty() ? m_error.isEmpty() : WriteCell(column, text.constData());
    return WriteText(column, QString::fromUtf8(text));
}

bool TWorkbookWriter::Finish()
{
    if (!m_book)
        return Fail(QStringLiteral("无法创建 Excel 工作簿"));
    if (!m_error.isEmpty()) {
        Discard();
        return false;
    }
    lxw_workbook* book = m_book;
    m_book = nullptr;
    m_sheet = nullptr;
    const QString failed = CloseWorkbookOver(book, m_partPath, m_path);
    return failed.isEmpty() ? true : Fail(failed);
}

void TWorkbookWriter::Discard()
{
    DiscardWorkbook(m_book, m_sheet, m_partPath);
}

namespace {

quint32 Le(const uchar* p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// The last bytes of a zip entry's contents, inflated; empty when it cannot be read.
QByteArray EntryTail(const uchar* data, qint64 size, quint32 local, quint32 method, quint32 packed)
{
    if (qint64(local) + 30 > size || Le(data + local, 4) != 0x04034b50)
        return {};
    const qint64 start = qint64(local) + 30 + Le(data + local + 26, 2) + Le(data + local + 28, 2);
    if (start + packed > size)
        return {};
    if (method == 0)
        return QByteArray(reinterpret_cast<const char*>(data + start), packed).right(64);
    if (method != 8)
        return {};
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = const_cast<Bytef*>(data + start);
    z.avail_in = packed;
    QByteArray tail;
    char out[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
        tail = (tail + QByteArray(out, int(sizeof out - z.avail_out))).right(64);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? tail : QByteArray();
}

// libxlsxwriter writes each sheet's rows to a temporary file first and does not check those
// writes: with the disk full a sheet cut short goes into the workbook, and closing it reports
// success. A whole sheet ends with its closing tag, so each one is read back to see that it does.
bool SheetsComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const uchar* data = size >= 22 ? file.map(0, size) : nullptr;
    if (!data)
        return false;
    qint64 end = size - 22;
    while (end >= 0 && end >= size - 65557 && Le(data + end, 4) != 0x06054b50)
        --end;
    if (end < 0 || end < size - 65557)
        return false;
    const quint32 entries = Le(data + end + 10, 2);
    qint64 at = Le(data + end + 16, 4);
    if (at == 0xFFFFFFFF) // a zip64 workbook of more than 4 GB: not checked
        return true;
    int sheets = 0;
    for (quint32 i = 0; i < entries; ++i) {
        if (at + 46 > size || Le(data + at, 4) != 0x02014b50)
            return false;
        const quint32 nameLength = Le(data + at + 28, 2);
        if (at + 46 + nameLength > size)
            return false;
        const QByteArray name(reinterpret_cast<const char*>(data + at + 46), nameLength);
        if (name.startsWith("xl/worksheets/sheet") && name.endsWith(".xml")) {
            ++sheets;
            const QByteArray tail = EntryTail(data, size, Le(data + at + 42, 4), Le(data + at + 10, 2),
                                              Le(data + at + 20, 4));
            if (!tail.trimmed().endsWith("</worksheet>"))
                return false;
        }
        at += 46 + nameLength + Le(data + at + 30, 2) + Le(data + at + 32, 2);
    }
    return sheets > 0;
}

} // namespace

QString CloseWorkbookOver(lxw_workbook* book, QString& partPath, const QString& target)
{
    const QString part = partPath;
    partPath.clear();
    const lxw_error closed = workbook_close(book); // frees the workbook, also on failure
    if (closed != LXW_NO_ERROR) {
        QFile::remove(part);
        return QString::fromUtf8(lxw_strerror(closed));
    }
    if (!SheetsComplete(part)) {
        QFile::remove(part);
        return QStringLiteral("工作簿没有完整写入(磁盘空间不足或没有写入权限),原来的文件保持不变。");
    }
    // rename() replaces an existing file in one step.
    const QByteArray from = QFile::encodeName(part);
    const QByteArray to = QFile::encodeName(target);
    if (std::rename(from.constData(), to.constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return reason;
    }
    return {};
}

void DiscardWorkbook(lxw_workbook*& book, lxw_worksheet*& sheet, QString& partPath)
{
    if (book) {
        // Closing is the one way the library lets go of its files; the result is removed.
        workbook_close(book);
        book = nullptr;
        sheet = nullptr;
    }
    if (!partPath.isEmpty()) {
        QFile::remove(partPath);
        partPath.clear();
    }
}

QString TWorkbookWriter::Notes() const
{
    QStringList notes;
    if (m_sheets > 1)
        notes << QStringLiteral("记录超过一张工作表能容纳的 %1 行,分在 %2 张工作表中,每张都有标题行。")
                     .arg(m_sheetRows)
                     .arg(m_sheets);
    if (m_cutTexts > 0)
        notes << QStringLiteral("有 %1 个单元格的文字超过 %2 个字符,超出的部分已截去。")
                     .arg(m_cutTexts)
                     .arg(CellChars);
    return notes.join(QStringLiteral("\r\n"));
}
