#include "data/collation.h"

#include "data/column.h"

#include <QHash>
#include <QLocale>
#include <thread>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

const QCollator& ChineseCollator()
{
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

namespace {

// The same order as ChineseCollator(): the Chinese (pinyin) rules of ICU, which QCollator uses
// here too, with case ignored, which QCollator asks of ICU as the secondary strength.
UCollator* OpenCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("zh_CN", &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(collator, UCOL_SECONDARY);
    return collator;
}

const UCollator* SharedCollator()
{
    static UCollator* const collator = OpenCollator();
    return collator;
}

// Keys made by one thread for a run of rows, with their rests in a block of the thread's own.
struct TKeyRun {
    std::vector<quint64> lead;
    std::vector<quint32> restAt;
    std::vector<quint32> restLength;
    std::vector<char> rest;
};

class TKeyMaker
{
public:
    TKeyMaker()
    {
        // A collator may not be used by two threads at once; each maker has its own.
        UErrorCode status = U_ZERO_ERROR;
        m_collator = SharedCollator() ? ucol_clone(SharedCollator(), &status) : nullptr;
        if (U_FAILURE(status))
            m_collator = nullptr;
        m_key.resize(256);
        m_utf16.resize(128);
    }
    ~TKeyMaker()
    {
        if (m_collator)
            ucol_close(m_collator);
    }
    TKeyMaker(const TKeyMaker&) = delete;
    TKeyMaker& operator=(const TKeyMaker&) = delete;

    // The key of `text`, into `run` as its next row. The same few texts come back again and
    // again in a column (towns, shops, staff), so recent texts keep the place of their rest.
    void Add(QByteArrayView text, TKeyRun& run)
    {
        if (text.isEmpty()) {
            run.lead.push_back(0);
            run.restAt.push_back(0);
            run.restLength.push_back(0);
            return;
        }
        const size_t slot = qHash(text) & (RecentSlots - 1);
        TRecent& recent = m_recent[slot];
        if (recent.valid && QByteArrayView(recent.text.data(), qsizetype(recent.text.size())) == text) {
            run.lead.push_back(recent.lead);
            run.restAt.push_back(recent.restAt);
            run.restLength.push_back(recent.restLength);
            return;
        }
        const qsizetype length = MakeKey(text);
        quint64 lead = 0;
        const qsizetype leadBytes = std::min<qsizetype>(length, 8);
        for (qsizetype i = 0; i < 8; ++i)
            lead = (lead << 8) | (i < leadBytes ? uchar(m_key[size_t(i)]) : 0);
        const quint32 restAt = quint32(run.rest.size());
        const quint32 restLength = quint32(length - leadBytes);
        run.rest.insert(run.rest.end(), m_key.data() + leadBytes, m_key.data() + length);
        run.lead.push_back(lead);
        run.restAt.push_back(restAt);
        run.restLength.push_back(restLength);
        recent.valid = true;
        recent.text.assign(text.data(), text.data() + text.size());
        recent.lead = lead;
        recent.restAt = restAt;
        recent.restLength = restLength;
    }

private:
    // The key without ICU's closing zero byte (no key holds a zero byte before it, so the bytes
    // compare the same without it).
    qsizetype MakeKey(QByteArrayView text)
    {
        if (!m_collator) {
            m_key.assign(text.data(), text.data() + text.size());
            return text.size();
        }
        for (;;) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t units = 0;
            u_strFromUTF8Lenient(m_utf16.data(), int32_t(m_utf16.size()), &units, text.data(),
                                 int32_t(text.size()), &status);
            if (status == U_BUFFER_OVERFLOW_ERROR || units > int32_t(m_utf16.size())) {
                m_utf16.resize(size_t(units) + 1);
                continue;
            }
            int32_t length = ucol_getSortKey(m_collator, m_utf16.data(), units,
                                             reinterpret_cast<uint8_t*>(m_key.data()),
                                             int32_t(m_key.size()));
            if (length > int32_t(m_key.size())) {
                m_key.resize(size_t(length));
                length = ucol_getSortKey(m_collator, m_utf16.data(), units,
                                         reinterpret_cast<uint8_t*>(m_key.data()), length);
            }
            return length > 0 ? length - 1 : 0;
        }
    }

    static constexpr size_t RecentSlots = 1024;
    struct TRecent {
        bool valid = false;
        std::vector<char> text;
        quint64 lead = 0;
        quint32 restAt = 0;
        quint32 restLength = 0;
    };
    UCollator* m_collator = nullptr;
    std::vector<char> m_key;
    std::vector<UChar> m_utf16;
    std::vector<TRecent> m_recent = std::vector<TRecent>(RecentSlots);
};

void MakeRun(const TColumn& column, int from, int to, TKeyRun& run)
{
    TKeyMaker maker;
    run.lead.reserve(size_t(to - from));
    run.restAt.reserve(size_t(to - from));
    run.restLength.reserve(size_t(to - from));
    for (int row = from; row < to; ++row)
        maker.Add(column.Bytes(row), run);
}

} // namespace

void TCollationKeys::Extend(const TColumn& column)
{
    const int from = Rows(), to = column.Size();
    if (to <= from)
        return;
    m_rank = {};
    // Below this a second thread costs more than it saves.
    constexpr int SplitAt = 50000;
    std::vector<TKeyRun> runs(to - from >= SplitAt ? 2 : 1);
    if (runs.size() == 2) {
        const int middle = from + (to - from) / 2;
        std::thread second([&] { MakeRun(column, middle, to, runs[1]); });
        MakeRun(column, from, middle, runs[0]);
        second.join();
    } else {
        MakeRun(column, from, to, runs[0]);
    }
    for (const TKeyRun& run : runs) {
        const quint32 base = quint32(m_rest.size());
        m_rest.insert(m_rest.end(), run.rest.begin(), run.rest.end());
        m_lead.insert(m_lead.end(), run.lead.begin(), run.lead.end());
        m_restLength.insert(m_restLength.end(), run.restLength.begin(), run.restLength.end());
        m_restAt.reserve(m_restAt.size() + run.restAt.size());
        for (quint32 at : run.restAt)
            m_restAt.push_back(base + at);
    }
}

void TCollationKeys::SetRanks(const std::vector<int>& sorted, bool descending)
{
    m_rank = {}; // compared by their keys while the ranks are made
    std::vector<quint32> rank(m_lead.size(), 0);
    quint32 group = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i && Compare(sorted[i - 1], sorted[i]) != 0)
            ++group;
        rank[size_t(sorted[i])] = group;
    }
    if (descending)
        for (int row : sorted)
            rank[size_t(row)] = group - rank[size_t(row)];
    m_rank = std::move(rank);
}

void TCollationKeys::Update(int row, QByteArrayView text)
{
    if (row >= Rows())
        return; // made when the keys are next extended
    m_rank = {};
    TKeyRun run;
    TKeyMaker().Add(text, run);
    m_lead[size_t(row)] = run.lead.front();
    m_restAt[size_t(row)] = quint32(m_rest.size());
    m_restLength[size_t(row)] = run.restLength.front();
    m_rest.insert(m_rest.end(), run.rest.begin(), run.rest.end());
}

size_t TCollationKeys::MemoryUsage() const
{
    return m_lead.capacity() * sizeof(quint64) + m_restAt.capacity() * sizeof(quint32) +
           m_rank.capacity() * sizeof(quint32) +
           m_restLength.capacity() * sizeof(quint32) + m_rest.capacity();
}
