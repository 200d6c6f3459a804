#pragma once

#include <QString>

// The product strings shown in the caption, the about box and the version output.
namespace Product {
inline const QString Title = QStringLiteral("澄岚仪器客服管理系统");
inline const QString Edition = QStringLiteral("网络版 1.2");
inline const QString Id = QStringLiteral("TESORALSQL");
inline const QString Build = QStringLiteral("Build061225");
// The help file's name, kept for the help command's page names.
inline const QString HelpFile = QStringLiteral("tesoral.chm");

// The build string as the about box and error reports show it: "Build061225" without a
// configuration file; with one, "(Build061225" + the publisher suffix "b" + ")".
QString MakeBuildString(bool configExists, const QString& suffix);
// The build string of this run (set at start-up).
QString CurrentBuild();
void SetCurrentBuild(const QString& build);
// The publisher's "a" setting, read at start-up and kept; nothing uses it.
QString PublisherA();
void SetPublisherA(const QString& a);
} // namespace Product
