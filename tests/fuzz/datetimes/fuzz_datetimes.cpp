// Date-times read from the database and from users. Whatever the parser accepts, the text the
// system stores for it reads back as the same moment; what users see reads back as the same
// moment to the second; and a column holding it gives the same moment and text.

#include "fuzzing.h"

#include "data/column.h"
#include "data/datetimes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 ms = 0;
    if (!NaiveTime::Parse(QByteArrayView(text), ms))
        return 0;
    const QString detail = QStringLiteral("text %1\nms %2").arg(Fuzz::Shown(text)).arg(ms);

    const QString stored = NaiveTime::StorageText(ms);
    qint64 back = 0;
    Fuzz::Require(NaiveTime::Parse(stored, back) && back == ms, "the stored text reads back",
                  detail + QStringLiteral("\nstored %1\nread %2").arg(stored).arg(back));

    const QString shown = NaiveTime::DisplayText(ms);
    const qint64 toSecond = ms - ((ms % 1000) + 1000) % 1000;
    Fuzz::Require(NaiveTime::Parse(shown, back) && back == toSecond, "the shown text reads back",
                  detail + QStringLiteral("\nshown %1\nread %2").arg(shown).arg(back));

    const QDateTime dt = NaiveTime::ToDateTime(ms);
    Fuzz::Require(NaiveTime::FromDateTime(dt) == ms, "a QDateTime holds the same moment",
                  detail + QStringLiteral("\nQDateTime %1").arg(dt.toString(Qt::ISODateWithMs)));

    TColumn column(TFieldKind::DateTime);
    column.AppendVariant(QString::fromUtf8(text));
    Fuzz::Require(!column.IsNull(0) && column.Integer(0) == ms, "a column stores the same moment",
                  detail + QStringLiteral("\ncolumn %1").arg(column.Integer(0)));
    Fuzz::Require(column.Text(0) == shown, "a column shows the same text",
                  detail + QStringLiteral("\ncolumn text %1").arg(column.Text(0)));
    return 0;
}
