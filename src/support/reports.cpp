/*
 * Formats the texts sent to the maker and posts them. FeedbackText and ErrorReportLines lay out
 * labelled lines, SendReport takes the report address from Maker and posts one form field,
 * WindowsVersionText maps Windows version numbers to a name, and OSVersionText describes the
 * running system through QSysInfo.
 */
#include "support/reports.h"

#include "config/httper.h"
#include "support/maker.h"

#include <QSysInfo>

namespace Reports {

namespace {
QString Label(const char* name)
{
    // Labels are right-aligned in 13 columns: "Zip" becomes ten spaces, "Zip" and ": ", so every
    // value starts in column 16.
    return QString::fromLatin1(name).rightJustified(13) + QStringLiteral(": ");
}
} // namespace

QString FeedbackText(const TFeedback& f)
{
    const QString rule(45, QLatin1Char('-'));
    // The Note label stands alone; the note follows between two 45-dash rules, so a note of many
    // lines stays visibly bounded.
    const QStringList lines = {Label("Company") + f.Company, Label("Address") + f.Address,
                               Label("Zip") + f.Zip,         Label("Linkman") + f.Linkman,
                               Label("LinkTel") + f.LinkTel, Label("Email") + f.Email,
                               Label("Note"),                rule,
                               f.Note,                       rule};
    return lines.join(QStringLiteral("\r\n"));
}

QStringList ErrorReportLines(const TErrorContext& c)
{
    const QString equals(41, QLatin1Char('=')), dashes(41, QLatin1Char('-'));
    // Each label is padded with spaces before a full-width colon so the values line up; the
    // questions and the empty contact labels are left for the user to fill in.
    return {QStringLiteral("运行期异常："),
            equals,
            QStringLiteral("ProductName：      ") + c.ProductTitle,
            QStringLiteral("ProductVersion：   ") + c.Edition + QLatin1Char(' ') + c.Build,
            QStringLiteral("OS：               ") + c.OS,
            QStringLiteral("CompanyName：      ") + c.CompanyName,
            QStringLiteral("ActiveForm：       ") + c.ActiveForm,
            QStringLiteral("ActiveControl：    ") + c.ActiveControl,
            QStringLiteral("ExceptionClass：   ") + c.ExceptionClass,
            QStringLiteral("ExceptionDescribe：") + c.Message,
            QStringLiteral("ExceptionTime：    ") + c.Time,
            equals,
            QString(),
            QStringLiteral("请您选择描述以下问题："),
            dashes,
            QStringLiteral("1.出现以异常时,您曾做过哪些操作?"),
            QStringLiteral("2.您认为是什么原因导致此异常的发生?"),
            QStringLiteral("3.此异常是否经常发生,是否有规律性?"),
            QStringLiteral("4.以及其他您需要描述的问题："),
            QString(),
            QStringLiteral("请留下联系方式,以便我们能及时与您联系并请教："),
            dashes,
            QStringLiteral("电话："),
            QStringLiteral("电子邮件："),
            QStringLiteral("QQ："),
            QStringLiteral("MSN：")};
}

bool SendReport(const QString& text, QString& reply, bool* notConfigured)
{
    // Cleared first, so after the unconfigured early return the caller never sees an earlier
    // answer.
    reply.clear();
    const QString url = Maker::ReportUrl();
    // The flag is optional; it is written before the early return so the caller can tell a missing
    // address from a network failure.
    if (notConfigured)
        *notConfigured = url.isEmpty();
    if (url.isEmpty())
        return false;
    THttper http;
    // The page receives a single field named Data that holds the whole text.
    http.Fields << QStringLiteral("Data=");
    http.Fields[0] = QStringLiteral("Data=") + text;
    return http.Post(url, reply);
}

QString SendFailedMessage()
{
    return QStringLiteral("发送失败,请检查网络是否畅通,然后再试一次.");
}

QString WindowsVersionText(int platformId, int major, int minor, int build, const QString& servicePack)
{
    QString name;
    // platformId picks the family (0, 1 or 2); any other id leaves the name empty and only the
    // numbers are printed. For example 2, 5, 1, 2600, "SP" gives "Windows XP Version 5.1 Build
    // 2600.SP".
    switch (platformId) {
    case 0:
        name = QStringLiteral("Windows 3.1");
        break;
    case 1:
        if (major != 4)
            name = QStringLiteral("Unknown Win32 flatform");
        else if (minor == 0)
            name = QStringLiteral("Windows 95");
        else if (minor == 10)
            name = QStringLiteral("Windows 98");
        else if (minor == 90)
            name = QStringLiteral("Windows ME");
        else
            name = QStringLiteral("Windows 9x Series");
        break;
    case 2:
        if (major == 3)
            name = minor == 51 ? QStringLiteral("Windows NT 3.51") : QStringLiteral("Unknown WinNT 3 flatform");
        else if (major == 4)
            name = minor == 0 ? QStringLiteral("Windows NT 4.0") : QStringLiteral("Unknown WinNT 4 flatform");
        else if (major == 5)
            name = minor == 0   ? QStringLiteral("Windows 2000")
                   : minor == 1 ? QStringLiteral("Windows XP")
                                : QStringLiteral("Windows Server 2003");
        else if (major == 6)
            name = minor == 0 ? QStringLiteral("Windows LongHorn") : QStringLiteral("Windows .Net Server");
        else
            name = QStringLiteral("Unknown WinNT flatform");
        break;
    default:
        break;
    }
    return QStringLiteral("%1 Version %2.%3 Build %4.%5").arg(name).arg(major).arg(minor).arg(build).arg(servicePack);
}

QString OSVersionText()
{
    const QString name = QSysInfo::prettyProductName();
    const QString kernel = QSysInfo::kernelVersion();
    // "Unknown" comes back only when Qt reports neither a product name nor a kernel version;
    // otherwise the line is "name (kernel type kernel version)", where one part can still be
    // empty.
    if (name.isEmpty() && kernel.isEmpty())
        return QStringLiteral("Unknown");
    return QStringLiteral("%1 (%2 %3)").arg(name, QSysInfo::kernelType(), kernel);
}

} // namespace Reports
