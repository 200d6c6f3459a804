#include "admin/options.h"

TOptions::TOptions(TDatabase* database, QObject* parent) : TRecordSet(database, parent)
{
    AddField(TFieldKind::Integer, QStringLiteral("Key"), QStringLiteral("Key"), true);
    AddField(TFieldKind::Memo, QStringLiteral("List"), QStringLiteral("List"), true);
    Open(QStringLiteral("select * from options order by [Key]"));
    // Lists are kept by their key; a key the table lacks reads as an empty list.
    for (int i = 0; i < ListCount; ++i)
        m_lists << QString();
    TDataSet* ds = DataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int key = int(FieldByName(QStringLiteral("Key"))->AsInteger());
        if (key >= 0 && key < ListCount)
            m_lists[key] = FieldByName(QStringLiteral("List"))->AsString();
    }
}

QString TOptions::GetList(int index) const
{
    return m_lists.value(index);
}

void TOptions::SetList(int index, const QString& text)
{
    if (index >= 0 && index < ListCount)
        m_lists[index] = text;
}

void TOptions::SaveLists()
{
    for (int i = 0; i < ListCount; ++i) {
        const TDBParameters params{MakeParam(QStringLiteral("List"), m_lists[i]), MakeParam(QStringLiteral("Id"), i)};
        if (Database().ExecuteQuery(QStringLiteral("update options set List=:List where [Key]=:Id"), params) == 0)
            Database().Execute(QStringLiteral("insert into options([Key], List) values (:Id, :List)"), params);
    }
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
