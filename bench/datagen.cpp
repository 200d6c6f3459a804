// Fills a system database with plausible clients, repairs, visits and calls, for benchmarks.
//
//   tesoral_datagen CLIENTS TARGET [REPAIRS_PER_CLIENT] [VISITS_PER_CLIENT]
//
// Without the two rates a client has half a repair, a third of a visit and a fifth of a call on
// average.
// TARGET is a SQLite file or a connection string. A new target is created with the system's tables
// first. Rows go in, in the same formats the system's own statements store, through prepared
// statements inside transactions, or on PostgreSQL through COPY (libpq's copy protocol), which
// takes the rows of a batch in one stream instead of a round trip each.
#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <libpq-fe.h>
#include <memory>

namespace {

// Word lists the generated names, addresses, models and shops are drawn from, each item equally
// likely through Pick.
const QStringList Surnames = QString("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹").split(' ');
const QStringList GivenChars = QString("伟 芳 娜 敏 静 丽 强 磊 军 洋 勇 艳 杰 娟 涛 明 超 秀 霞 平 刚 桂 英 华 建 国 文 辉 玲 红").split(' ');
const QStringList Cities = QString("北京 上海 广州 深圳 天津 重庆 南京 杭州 武汉 成都 西安 沈阳 长沙 郑州 济南 青岛 大连 苏州 无锡 宁波").split(' ');
const QStringList Streets = QString("人民路 解放路 中山路 建设路 和平路 长江路 黄河路 科技路 学院路 光明街").split(' ');
const QStringList Kinds = QString("仪器厂 检测中心 研究所 医院 化工厂 质检站 大学 环保局 药业公司 电子公司").split(' ');
const QStringList Models = QString("CL-2000A CL-2000B CL-3100 CL-5600S GC-7890 HPLC-1260 UV-1800 AAS-6300 ICP-9000 XRF-700").split(' ');
const QStringList Shops = QString("华东仪器经销部 北方科仪 南方分析仪器 西部科技 中原仪器行 澄岚直销").split(' ');

// A fixed seed: the same arguments draw the same rows on every run.
QRandomGenerator rng(20061225);

QString Pick(const QStringList& list)
{
    // bounded(n) returns 0 to n-1, so every item of the list can come up and the list must not be
    // empty.
    return list.at(int(rng.bounded(quint32(list.size()))));
}

QString PersonName()
{
    // Names of two or three characters, with equal odds.
    QString name = Pick(Surnames) + Pick(GivenChars);
    if (rng.bounded(2))
        name += Pick(GivenChars);
    return name;
}

QString Phone()
{
    // Half the numbers are "13" followed by nine digits, the other half an area code of 10 to 998
    // and a number. The upper bound of bounded is excluded.
    if (rng.bounded(2))
        return QString("13%1").arg(rng.bounded(100000000, 999999999));
    return QString("0%1-%2").arg(rng.bounded(10, 999)).arg(rng.bounded(2000000, 89999999));
}

QDateTime Moment(int fromYear, int toYear)
{
    // The day is drawn from the first of January of fromYear to the day before the last of
    // December of toYear. For 1998 to 2006, days is 3286 and the day index runs 0 to 3285.
    const QDate start(fromYear, 1, 1);
    const int days = int(start.daysTo(QDate(toYear, 12, 31)));
    const QDate day = start.addDays(rng.bounded(days));
    // Most entries are made in office hours; some carry only a date.
    if (rng.bounded(4) == 0)
        return QDateTime(day, QTime(0, 0));
    // Hours 8 to 18; minutes and seconds 0 to 59.
    return QDateTime(day, QTime(int(rng.bounded(8, 19)), int(rng.bounded(60)), int(rng.bounded(60))));
}

QString LongText(int sentences)
{
    // Each sentence is a randomly picked phrase followed by the Chinese full stop.
    static const QStringList parts = QString("开机后显示异常 更换了电源模块 用户反映读数漂移 重新校准后正常 "
                                             "检测器灵敏度下降 清洗了进样系统 建议定期维护 客户对服务满意 "
                                             "需要寄回厂家维修 已电话指导用户操作").split(' ');
    QString text;
    for (int i = 0; i < sentences; ++i)
        text += Pick(parts) + QStringLiteral("。");
    return text;
}

// Where the rows of one table go.
class TRowSink
{
public:
    virtual ~TRowSink() = default;
    // Receives one row's values in the order of the columns the sink was built with.
    virtual void Run(const QVariantList& values) = 0;
    // Sends the rows gathered so far, inside the batch's transaction.
    virtual void Flush() {}
};

class TBulkInsert : public TRowSink
{
public:
    // One prepared insert per table, with bracket-quoted column names and one named placeholder
    // per column. The statement passes through the dialect's Rewrite before it is prepared.
    TBulkInsert(TDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_query(db.Connection())
    {
        QStringList quoted, names;
        for (const QString& c : columns) {
            quoted << "[" + c + "]";
            names << ":" + c;
        }
        const QString sql = QString("insert into %1(%2) values (%3)").arg(table, quoted.join(", "), names.join(", "));
        const TPreparedSql prepared = db.Dialect().Rewrite(sql);
        if (!m_query.prepare(prepared.Text))
            throw EError(m_query.lastError().text());
    }
    // Binds by position, so values must follow the order of the columns. Each call executes at
    // once; Flush is left empty, and the rows become permanent when main commits the batch.
    void Run(const QVariantList& values) override
    {
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, m_db.Dialect().BindValue(values.at(i)));
        if (!m_query.exec())
            throw EError(m_query.lastError().text());
    }

private:
    TDatabase& m_db;
    QSqlQuery m_query;
};

// COPY's text format: a line per row, tabs between the values, \N for a missing one.
class TCopyRows : public TRowSink
{
public:
    // The COPY command is built once. Column names go in unquoted.
    TCopyRows(TDatabase& db, const QString& table, const QStringList& columns)
        : m_db(db), m_command(QString("copy %1(%2) from stdin").arg(table, columns.join(", ")).toUtf8())
    {
    }
    void Run(const QVariantList& values) override
    {
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                m_rows += '\t';
            // Values pass through the same BindValue as the insert path, so both paths store the
            // same forms.
            const QVariant v = m_db.Dialect().BindValue(values.at(i));
            // An invalid or null value is written as \N, COPY's mark for a missing value.
            if (!v.isValid() || v.isNull()) {
                m_rows += "\\N";
                continue;
            }
            // Escapes the UTF-8 bytes so that no value can split a field or a row. A tab inside a
            // value becomes backslash-t, and a backslash is doubled.
            for (char c : v.toString().toUtf8()) {
                switch (c) {
                case '\\': m_rows += "\\\\"; break;
                case '\t': m_rows += "\\t"; break;
                case '\n': m_rows += "\\n"; break;
                case '\r': m_rows += "\\r"; break;
                default: m_rows += c;
                }
            }
        }
        m_rows += '\n';
    }
    // Sends the buffered rows as one COPY: start it and expect COPY_IN, put the whole buffer in
    // one call, end the copy, then drain every result until libpq returns none. The connection
    // only takes its next command after this draining. The first error found is thrown.
    void Flush() override
    {
        // A table that got no rows in this batch sends no COPY at all.
        if (m_rows.isEmpty())
            return;
        pg_conn* conn = m_db.PostgresHandle();
        if (!conn)
            throw EError("no libpq connection for COPY");
        PGresult* started = PQexec(conn, m_command.constData());
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        QString error = copying ? QString() : QString::fromUtf8(PQerrorMessage(conn));
        PQclear(started);
        if (!copying)
            throw EError(error);
        // Anything other than 1 from either call counts as a failure, with the connection's
        // message kept.
        if (PQputCopyData(conn, m_rows.constData(), int(m_rows.size())) != 1 || PQputCopyEnd(conn, nullptr) != 1)
            error = QString::fromUtf8(PQerrorMessage(conn));
        while (PGresult* result = PQgetResult(conn)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(result));
            PQclear(result);
        }
        if (!error.isEmpty())
            throw EError(error);
        // The buffer is cleared only after a successful COPY.
        m_rows.clear();
    }

private:
    TDatabase& m_db;
    QByteArray m_command;
    QByteArray m_rows;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: tesoral_datagen CLIENTS TARGET [REPAIRS_PER_CLIENT "
                               "[VISITS_PER_CLIENT [OPEN_REPAIR_SHARE]]]" << Qt::endl;
        return 2;
    }
    // A CLIENTS argument that is not a number reads as 0, and then no batch runs.
    const int clients = args.at(1).toInt();
    const QString target = args.at(2);
    const double repairRate = args.size() > 3 ? args.at(3).toDouble() : 0.5;
    const double visitRate = args.size() > 4 ? args.at(4).toDouble() : 1.0 / 3;
    // The share of repairs left open (no completion date), for the business reminders. Without
    // it the generator draws exactly what it always drew.
    const double openShare = args.size() > 5 ? args.at(5).toDouble() : 0.0;
    // How many of something a client gets, `rate` on average.
    const auto howMany = [](double rate) {
        int n = int(rate);
        if (rng.generateDouble() < rate - n)
            ++n;
        return n;
    };
    try {
        const QString cs = TSchema::TargetConnectionString(target);
        // A failed creation, for instance of a target that already exists, is only noted, and the
        // rows go into the target as it is.
        try {
            TSchema::CreateDatabase(target);
        } catch (const EError& e) {
            out << "note: " << e.Message() << Qt::endl;
        }
        TDatabase db;
        const QString error = db.OpenQuietly(cs, false);
        if (!error.isEmpty())
            throw EError(error);
        if (db.Driver() == TDriverKind::SQLite) {
            // For the load only: SQLite keeps no rollback journal and does not wait for the disk
            // after writes.
            QSqlQuery(db.Connection()).exec("pragma journal_mode=off");
            QSqlQuery(db.Connection()).exec("pragma synchronous=off");
        }
        QElapsedTimer timer;
        timer.start();
        // COPY is used only on PostgreSQL with a libpq handle at hand; every other case takes the
        // prepared inserts.
        const bool copy = db.Driver() == TDriverKind::PostgreSQL && db.PostgresHandle();
        // Column names are given space-separated, in the order the Run calls below pass their
        // values.
        const auto sink = [&](const QString& table, const QString& columns) -> std::unique_ptr<TRowSink> {
            const QStringList names = columns.split(' ');
            if (copy)
                return std::make_unique<TCopyRows>(db, table, names);
            return std::make_unique<TBulkInsert>(db, table, names);
        };
        const auto clientRows = sink("client", "Id LookId Name Linkman Addr Tel Zip BuyDate FixDate FixedDate "
                                               "MachineNo InvoiceNo Saleman OuterNo Fixman Qty Shop Note");
        const auto servicingRows = sink("servicing", "Id ClientId RepDate GoDate FixedDate Fixman Reason Solution");
        const auto visitRows = sink("visit", "Id ClientId VizDate Vizman VizStuff VizSolution");
        const auto callinRows = sink("callin", "Id ClientName PhoneNo Caller Receptionist CallDate Question Deals Result");
        TRowSink& client = *clientRows;
        TRowSink& servicing = *servicingRows;
        TRowSink& visit = *visitRows;
        TRowSink& callin = *callinRows;
        // Ids are counted from 1 in each run, whatever the tables already hold.
        int repairId = 0, visitId = 0, callId = 0;
        const int batch = 20000;
        // Clients go in batches of 20000, one transaction each. With 50000 clients the batches are
        // 1 to 20000, 20001 to 40000 and 40001 to 50000.
        for (int first = 1; first <= clients; first += batch) {
            db.Connection().transaction();
            for (int id = first; id < first + batch && id <= clients; ++id) {
                const QString company = Pick(Cities) + Pick(Kinds);
                const QDateTime bought = Moment(1998, 2006);
                // The first repair starts 1 to 29 days after the purchase and lasts 1 to 71 hours.
                const QDateTime fixStart = bought.addDays(rng.bounded(1, 30));
                const QDateTime fixEnd = fixStart.addSecs(3600 * rng.bounded(1, 72));
                const QString fixman = PersonName();
                // LookId is K and the id padded to seven digits: id 42 gives K0000042. A third of
                // the clients get a note; the others get a null.
                client.Run({id, QString("K%1").arg(id, 7, 10, QLatin1Char('0')), company,
                            PersonName(), Pick(Cities) + Pick(Streets) + QString::number(rng.bounded(1, 300)) + "号",
                            Phone(), QString::number(rng.bounded(100000, 999999)), bought, fixStart,
                            fixEnd, Pick(Models), QString("FP%1").arg(rng.bounded(10000000, 99999999)),
                            PersonName(), QString("SN%1").arg(rng.bounded(100000, 999999)), fixman,
                            int(rng.bounded(1, 5)), Pick(Shops),
                            rng.bounded(3) == 0 ? QVariant(LongText(2)) : QVariant()});
                // Repairs, visits and calls in proportion.
                for (int r = howMany(repairRate); r > 0; --r) {
                    // Each later repair is reported 30 to 699 days after the first repair's end.
                    const QDateTime reported = fixEnd.addDays(rng.bounded(30, 700));
                    // Drawn in the order the generator always drew them.
                    const QDateTime went = reported.addDays(rng.bounded(0, 3));
                    // With openShare at 0, the && stops before generateDouble, so no extra number
                    // is drawn and the sequence stays as it was.
                    QVariant fixed = reported.addDays(rng.bounded(1, 10));
                    if (openShare > 0 && rng.generateDouble() < openShare)
                        fixed = QVariant();
                    servicing.Run({++repairId, id, reported, went, fixed, fixman, LongText(2),
                                   LongText(2)});
                }
                // Visits fall on midnight, 7 to 364 days after the first repair's end.
                for (int v = howMany(visitRate); v > 0; --v)
                    visit.Run({++visitId, id, QDateTime(fixEnd.date().addDays(rng.bounded(7, 365)), QTime(0, 0)),
                               PersonName(), LongText(1), LongText(1)});
                // One client in five brings a call.
                if (rng.bounded(5) == 0)
                    callin.Run({++callId, company, Phone(), PersonName(), PersonName(),
                                Moment(2003, 2006), LongText(2), LongText(1), LongText(1)});
            }
            // All four sinks are flushed before the commit, which ends the batch; afterwards their
            // buffers are empty for the next batch.
            for (TRowSink* rows : {&client, &servicing, &visit, &callin})
                rows->Flush();
            db.Connection().commit();
            // The \r makes each batch's count overwrite the last one on the same line.
            out << "\r" << qMin(first + batch - 1, clients) << " clients" << Qt::flush;
        }
        out << Qt::endl
            << clients << " clients, " << repairId << " repairs, " << visitId << " visits, "
            << callId << " calls in " << timer.elapsed() / 1000.0 << " s"
            << (copy ? " (COPY)" : "") << Qt::endl;
    } catch (const EError& e) {
        QTextStream(stderr) << e.Message() << Qt::endl;
        return 1;
    }
    return 0;
}
