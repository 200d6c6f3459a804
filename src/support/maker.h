#pragma once

#include <QString>

// The maker's addresses: web site, e-mail addresses and the page that takes reports. They live in
// cfg.ini, section "maker" (WebSite, SupportMail, SalesMail, ReportUrl), empty until configured.
namespace Maker {
QString WebSite();
QString SupportMail();
QString SalesMail();
// The full address of the report page (for example https://example.com/back.asp).
QString ReportUrl();
// The message shown when an address is not configured.
QString NotConfigured(const QString& what);
} // namespace Maker
