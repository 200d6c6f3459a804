#pragma once

#include <QFont>
#include <QString>

struct TFontDef;

// Fonts named by templates written on Windows (宋体, 黑体, 楷体_GB2312, 微软雅黑, Arial, Tahoma ...)
// are mapped to an installed family of the same kind, so Chinese text never prints as boxes.
namespace FontMap {

// The installed family that prints `family`: itself when installed, else the mapped one.
QString InstalledFamily(const QString& family);
// True when `family` is not installed and a substitute is used.
bool IsSubstituted(const QString& family);
// The font the engine measures and draws with: the installed family, the point size (meant on a
// 96 dpi device, see ReportMetrics), the styles, and no hinting, so screen, printer and PDF break
// lines alike.
QFont ReportFont(const TFontDef& font);

} // namespace FontMap
