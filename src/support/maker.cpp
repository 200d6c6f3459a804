/*
 * Reads the maker's addresses from the [maker] section of the configuration file, opening it again
 * on each call; a missing key gives an empty, trimmed string, which marks that address as not
 * configured.
 */
#include "support/maker.h"

#include "config/homefolder.h"
#include "config/inifile.h"

namespace Maker {

namespace {
QString Read(const char* key)
{
    return TIniFile(HomeFolder::ConfigFile())
        .ReadString(QStringLiteral("maker"), QString::fromLatin1(key), QString())
        .trimmed();
}
} // namespace

QString WebSite() { return Read("WebSite"); }
QString SupportMail() { return Read("SupportMail"); }
QString SalesMail() { return Read("SalesMail"); }
QString ReportUrl() { return Read("ReportUrl"); }

QString NotConfigured(const QString& what)
{
    return QStringLiteral("还没有设置%1。请在配置文件 cfg.ini 的 [maker] 一节中填写。").arg(what);
}

} // namespace Maker
