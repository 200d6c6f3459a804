#pragma once

#include <QString>

// The product strings shown in the caption, the about box and the version output.
namespace Product {
inline const QString Title = QStringLiteral("澄岚仪器客服管理系统");
inline const QString Edition = QStringLiteral("网络版 1.2");
inline const QString Id = QStringLiteral("TESORALSQL");
inline const QString Build = QStringLiteral("Build061225");
} // namespace Product
