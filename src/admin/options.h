#pragma once

#include "data/recordset.h"

#include <QStringList>

// The pick lists of the entry dialogs and the input method of the client editor: the seven rows
// of the options table, one list each.
class TOptions : public TRecordSet
{
    Q_OBJECT
public:
    enum TList { MachineNo = 0, Engineer = 1, Saleman = 2, Shop = 3, Visitman = 4, Receptionist = 5, ImeName = 6 };
    static constexpr int ListCount = 7;

    explicit TOptions(TDatabase* database = nullptr, QObject* parent = nullptr);

    QString GetList(int index) const;
    void SetList(int index, const QString& text); // in memory only
    // Writes the lists changed since they were read, in one transaction; rows missing from the
    // table are added. A list changed at another workstation meanwhile raises EStaleRow and
    // nothing is written.
    void SaveLists();

    // The items of a drop-down: one per line, an empty line in the middle an empty item, a final
    // line break none.
    static QStringList Items(const QString& text);

private:
    QStringList m_lists;
    QStringList m_read;    // the lists as read (or last written)
    QList<bool> m_stored;  // whether the table held the list's row when read
};
