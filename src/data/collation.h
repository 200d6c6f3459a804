#pragma once

#include <QByteArrayView>
#include <QCollator>
#include <cstring>
#include <vector>

class TColumn;

// The order of texts that Chinese users expect: by pinyin, Latin letters without regard to case.
const QCollator& ChineseCollator();

// The collation keys of a text column's values in the order of ChineseCollator(), made once and
// kept while the values stay the same, so that sorting a million rows compares bytes instead of
// collating texts. Empty and missing texts share the lowest key.
//
// Each key is held as its first eight bytes in a number (most rows differ there, and comparing
// numbers in one array is what makes the sort fast) plus the rest in a shared block; equal texts
// share their rest.
//
// Threads: made and used on the GUI thread; making the keys may use a second thread for half the
// rows, each with its own collator, and waits for it.
class TCollationKeys
{
public:
    int Rows() const { return int(m_lead.size()); }
    // Makes the keys of the rows the column holds beyond those already made (rows loaded or
    // appended since), on two threads when there are many.
    void Extend(const TColumn& column);
    // The key of a row whose text changed.
    void Update(int row, QByteArrayView text);
    quint64 Lead(int row) const { return m_lead[size_t(row)]; }
    // The rest of a row's key: where it starts in Rests() and its length. Rows of the same text
    // met close together share the place of their rest.
    quint32 RestAt(int row) const { return m_restAt[size_t(row)]; }
    quint32 RestLength(int row) const { return m_restLength[size_t(row)]; }
    const char* Rests() const { return m_rest.data(); }
    // Compares everything after the first eight bytes; only meaningful when both leads are equal.
    int CompareRest(int a, int b) const
    {
        const quint32 la = m_restLength[size_t(a)], lb = m_restLength[size_t(b)];
        const int c = std::memcmp(m_rest.data() + m_restAt[size_t(a)],
                                  m_rest.data() + m_restAt[size_t(b)], std::min(la, lb));
        if (c)
            return c < 0 ? -1 : 1;
        return la < lb ? -1 : (la > lb ? 1 : 0);
    }
    int Compare(int a, int b) const
    {
        if (HasRanks())
            return m_rank[size_t(a)] < m_rank[size_t(b)] ? -1 : (m_rank[size_t(a)] > m_rank[size_t(b)] ? 1 : 0);
        const quint64 x = m_lead[size_t(a)], y = m_lead[size_t(b)];
        if (x != y)
            return x < y ? -1 : 1;
        if (m_restAt[size_t(a)] == m_restAt[size_t(b)] && m_restLength[size_t(a)] == m_restLength[size_t(b)])
            return 0; // the same text, met twice while the keys were made
        return CompareRest(a, b);
    }
    // After a sort of every row, each row's place among the distinct keys: later sorts then
    // compare one number per row. Dropped when a key changes or rows are added.
    bool HasRanks() const { return !m_lead.empty() && m_rank.size() == m_lead.size(); }
    quint32 Rank(int row) const { return m_rank[size_t(row)]; }
    // `sorted` holds rows in the order of their keys (rows missing from it take no part in sorts).
    void SetRanks(const std::vector<int>& sorted, bool descending);
    size_t MemoryUsage() const;

private:
    std::vector<quint64> m_lead;
    std::vector<quint32> m_restAt;
    std::vector<quint32> m_restLength;
    std::vector<char> m_rest;
    std::vector<quint32> m_rank;
};
