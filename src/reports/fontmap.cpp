/*
 * Resolves a font family named by a report template to a family that is actually installed, and
 * builds the QFont the report engine measures and draws with. Names are checked against a
 * lower-cased table of installed families, which is read once. A name that is not installed is
 * looked up in a fixed table that sends known template families to an ordered list of substitutes,
 * and the first installed substitute wins. When none of them is installed, fontconfig is asked for
 * its match with Chinese as the language; as a last resort the application's default font family
 * is used.
 */
#include "reports/fontmap.h"
#include "reports/reporttemplate.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <fontconfig/fontconfig.h>

namespace {

// The substitutes, best first. The TrueType faces come before the CFF ones (Noto CJK) because
// PDF writers embed TrueType outlines most reliably.
const QStringList& SerifCjk()
{
    static const QStringList l{QStringLiteral("AR PL UMing CN"),
                               QStringLiteral("Noto Serif CJK SC"),
                               QStringLiteral("WenQuanYi Zen Hei"),
                               QStringLiteral("Noto Sans CJK SC")};
    return l;
}
const QStringList& KaiCjk()
{
    static const QStringList l{QStringLiteral("AR PL UKai CN"), QStringLiteral("AR PL UMing CN"),
                               QStringLiteral("Noto Serif CJK SC"),
                               QStringLiteral("WenQuanYi Zen Hei")};
    return l;
}
const QStringList& SansCjk()
{
    static const QStringList l{QStringLiteral("WenQuanYi Zen Hei"),
                               QStringLiteral("Noto Sans CJK SC"),
                               QStringLiteral("AR PL UMing CN")};
    return l;
}
const QStringList& SansLatin()
{
    static const QStringList l{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                               QStringLiteral("WenQuanYi Zen Hei")};
    return l;
}
const QStringList& SerifLatin()
{
    static const QStringList l{QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"),
                               QStringLiteral("AR PL UMing CN")};
    return l;
}
const QStringList& MonoLatin()
{
    static const QStringList l{QStringLiteral("Liberation Mono"),
                               QStringLiteral("DejaVu Sans Mono"),
                               QStringLiteral("WenQuanYi Zen Hei")};
    return l;
}

const QStringList& Candidates(const QString& family)
{
    // Built once on the first call. Keys are lower-cased so a template's spelling matches in any
    // letter case. Values point at the function-static lists above, which live for the whole
    // program, so the stored pointers stay valid.
    static const QHash<QString, const QStringList*> map = [] {
        QHash<QString, const QStringList*> m;
        auto add = [&m](const QStringList& names, const QStringList& to) {
            for (const QString& n : names)
                m.insert(n.toLower(), &to);
        };
        add({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("新宋体"),
             QStringLiteral("NSimSun"), QStringLiteral("仿宋"), QStringLiteral("仿宋_GB2312"),
             QStringLiteral("FangSong"), QStringLiteral("FangSong_GB2312"),
             QStringLiteral("宋体-18030"), QStringLiteral("SimSun-ExtB")},
            SerifCjk());
        add({QStringLiteral("楷体"), QStringLiteral("楷体_GB2312"), QStringLiteral("KaiTi"),
             QStringLiteral("KaiTi_GB2312")},
            KaiCjk());
        add({QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("微软雅黑"),
             QStringLiteral("Microsoft YaHei"), QStringLiteral("Microsoft YaHei UI"),
             QStringLiteral("幼圆"), QStringLiteral("YouYuan"), QStringLiteral("隶书"),
             QStringLiteral("LiSu")},
            SansCjk());
        add({QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("Tahoma"),
             QStringLiteral("Verdana"), QStringLiteral("MS Sans Serif"),
             QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Segoe UI")},
            SansLatin());
        add({QStringLiteral("Times New Roman"), QStringLiteral("Times")}, SerifLatin());
        add({QStringLiteral("Courier New"), QStringLiteral("Courier")}, MonoLatin());
        return m;
    }();
    const auto it = map.constFind(family.trimmed().toLower());
    // Any family not in the table, including an empty or unknown name, falls back to the sans CJK
    // list, so Chinese text still gets a face that covers it.
    return it != map.constEnd() ? **it : SansCjk();
}

// Installed families, lower-cased to their spelling; read once, the font set does not change
// while the system runs.
const QHash<QString, QString>& Installed()
{
    static const QHash<QString, QString> families = [] {
        QHash<QString, QString> h;
        for (const QString& f : QFontDatabase::families())
            h.insert(f.toLower(), f);
        return h;
    }();
    return families;
}

QString InstalledSpelling(const QString& family)
{
    // Returns the installed spelling, or an empty string when the trimmed, lower-cased name is not
    // installed; callers treat empty as not found.
    return Installed().value(family.trimmed().toLower());
}

// Asks fontconfig for the face it would use for `family` in Chinese text.
QString FontconfigMatch(const QString& family)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return {};
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // Config substitution and then default substitution must run before FcFontMatch, so configured
    // aliases and defaults are filled into the pattern that is matched.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    QString found;
    FcChar8* value = nullptr;
    // The family string belongs to the match pattern, so it is copied into a QString before that
    // pattern is destroyed below.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        found = QString::fromUtf8(reinterpret_cast<const char*>(value));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

} // namespace

namespace FontMap {

QString InstalledFamily(const QString& family)
{
    const QString own = InstalledSpelling(family);
    if (!own.isEmpty())
        return own;
    for (const QString& candidate : Candidates(family)) {
        const QString installed = InstalledSpelling(candidate);
        if (!installed.isEmpty())
            return installed;
    }
    // None of ours is there: fontconfig's best face for the name that also covers Chinese.
    const QString matched = FontconfigMatch(family);
    // fontconfig may name a face Qt does not list, or return nothing. Only a name Qt also knows is
    // used; otherwise the application's default family is returned.
    if (!InstalledSpelling(matched).isEmpty())
        return InstalledSpelling(matched);
    return QGuiApplication::font().family();
}

bool IsSubstituted(const QString& family)
{
    // The lookup ignores case, so a template that names an installed family in other letter case
    // does not count as substituted.
    return InstalledSpelling(family).isEmpty();
}

QFont ReportFont(const TFontDef& def)
{
    QFont font(InstalledFamily(def.family));
    // A size of zero or below, as in a definition with no size, prints at 9 points.
    font.setPointSizeF(def.sizePt > 0 ? def.sizePt : 9);
    font.setBold(def.bold);
    font.setItalic(def.italic);
    font.setUnderline(def.underline);
    font.setStrikeOut(def.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    // With kerning off, a run's width is the sum of its glyph advances, which is the same on every
    // device.
    font.setKerning(false);
    return font;
}

} // namespace FontMap
