/*
 * Holds the seven option lists in memory, indexed by their Key column, and writes back only those
 * that changed. The constructor reads the table once into m_lists, marks in m_stored which keys
 * had a row, and keeps a copy in m_read. GetList and SetList work on memory only; SaveLists
 * compares with m_read to decide what to write.
 */
#include "admin/options.h"

#include "data/rowcheck.h"

TOptions::TOptions(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    AddField(TFieldKind::Integer, QStringLiteral("Key"), QStringLiteral("Key"), true);
    AddField(TFieldKind::Memo, QStringLiteral("List"), QStringLiteral("List"), true);
    Open(QStringLiteral("select * from options order by [Key]"));
    // Lists are kept by their key; a key the table lacks reads as an empty list.
    for (int i = 0; i < ListCount; ++i) {
        m_lists << QString();
        m_stored << false;
    }
    TDataSet* ds = DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int key = int(FieldByName(QStringLiteral("Key"))->AsInteger());
        // Rows with a key outside 0 to 6 are ignored; if a key appears twice, the later row's text
        // wins.
        if (key >= 0 && key < ListCount) {
            m_lists[key] = FieldByName(QStringLiteral("List"))->AsString();
            m_stored[key] = true;
        }
    }
    m_read = m_lists;
}

QString TOptions::GetList(int index) const
{
    // value() returns an empty string for an index out of range, so no check is needed here.
    return m_lists.value(index);
}

void TOptions::SetList(int index, const QString& text)
{
    if (index >= 0 && index < ListCount)
        m_lists[index] = text;
}

void TOptions::SaveLists()
{
    Database().InTransaction([this] {
        for (int i = 0; i < ListCount; ++i) {
            // A list left alone is not written: another workstation may have changed it meanwhile.
            if (m_stored[i] && m_lists[i] == m_read[i])
                continue;
            TDBParameters params{MakeParam(QStringLiteral("List"), m_lists[i]), MakeParam(QStringLiteral("Id"), i)};
            // A row that was read is updated only while it still holds the text read. A missing
            // row is first tried as an update, in case another workstation added it meanwhile, and
            // inserted only when that touches no rows.
            if (m_stored[i]) {
                const QString unchanged = UnchangedCondition(
                    Database(), {{QStringLiteral("List"), TFieldKind::Memo, m_read[i]}}, params);
                ExecuteForOneRow(Database(),
                                 QStringLiteral("update options set List=:List where [Key]=:Id and ") + unchanged,
                                 params);
            } else if (Database().ExecuteQuery(QStringLiteral("update options set List=:List where [Key]=:Id"),
                                               params) == 0) {
                Database().Execute(QStringLiteral("insert into options([Key], List) values (:Id, :List)"), params);
            }
        }
    });
    // After the transaction, every list counts as stored and as read with the text just written.
    m_read = m_lists;
    m_stored = QList<bool>(ListCount, true);
}

QStringList TOptions::Items(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    if (t.isEmpty())
        return {};
    return t.split(QLatin1Char('\n'));
}
