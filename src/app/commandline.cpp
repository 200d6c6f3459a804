/*
 * Parses the program's arguments against one table of options, which the help text also walks, so
 * the parser and the help stay in step. Each row gives the option's name, an optional short form,
 * its value names (the word count is how many following arguments it takes), a kind that says
 * where the result goes, an action, and help lines in Chinese and English. Parse reads the
 * arguments once and stops at the first problem, returning a TCommandLine whose action is Error.
 * Only one distinct action option may appear, and --replace is checked against the chosen action
 * at the end.
 */
#include "app/commandline.h"

#include "config/product.h"

namespace {

// Decides what Parse does with a row: Home keeps its value as the home folder, Replace sets the
// flag, and Action makes the row's action the chosen one.
enum class Kind { Action, Home, Replace };

struct TOption {
    const char* name;
    const char* shortName;
    const char* valueNames; // as the help text shows them; their count is the number of values
    Kind kind;
    TCommandLine::Action action;
    const char* chinese;
    const char* english;
};

using A = TCommandLine::Action;

// The help text lists the options in this order.
const TOption Options[] = {
    {"--home", nullptr, "DIR", Kind::Home, A::Run,
     "把 cfg.ini 和默认数据库放在 DIR 中(也可用环境变量 TESORAL_HOME)",
     "keep cfg.ini and the default database in DIR (or set TESORAL_HOME)"},
    {"--version", nullptr, "", Kind::Action, A::Version,
     "显示产品名称、版本和构建号",
     "print the product's name, edition and build"},
    {"--paths", nullptr, "", Kind::Action, A::Paths,
     "显示配置文件、默认数据库和程序文件所在的位置",
     "print where cfg.ini, the default database and the shipped files are"},
    {"--create-database", nullptr, "TARGET", Kind::Action, A::CreateDatabase,
     "创建新的系统数据库,带有系统提供的数据和报表",
     "create a new system database with the supplied rows and reports"},
    {"--copy-database", nullptr, "SOURCE TARGET", Kind::Action, A::CopyDatabase,
     "把系统数据库 SOURCE 复制到 TARGET;连接字符串中没有 Password 时,密码取自环境变量 "
     "TESORAL_SOURCE_PASSWORD 和 TESORAL_TARGET_PASSWORD",
     "copy the system database SOURCE into TARGET; a connection string without Password takes it "
     "from TESORAL_SOURCE_PASSWORD or TESORAL_TARGET_PASSWORD"},
    {"--replace", nullptr, "", Kind::Replace, A::Run,
     "与 --copy-database 一起使用:替换 TARGET 中已有的系统表",
     "with --copy-database: replace the system's tables TARGET already holds"},
    {"--help", "-h", "", Kind::Action, A::Help,
     "显示本帮助",
     "print this help"},
};

// Counts the space-separated names: "SOURCE TARGET" gives 2 and "DIR" gives 1; an empty string
// gives 0 because splitting it would still yield one empty part.
int ValueCount(const TOption& option)
{
    const QString names = QString::fromLatin1(option.valueNames);
    return names.isEmpty() ? 0 : int(names.split(QLatin1Char(' ')).size());
}

// Only an exact match counts, against the long name or the short name where there is one;
// "--home=DIR" is not recognised.
const TOption* Find(const QString& word)
{
    for (const TOption& option : Options) {
        if (word == QLatin1String(option.name) ||
            (option.shortName && word == QLatin1String(option.shortName)))
            return &option;
    }
    return nullptr;
}

// The two languages are joined by a newline, so the error prints as two lines.
TCommandLine Failure(const QString& chinese, const QString& english)
{
    TCommandLine line;
    line.action = A::Error;
    line.error = chinese + QLatin1Char('\n') + english;
    return line;
}

// The options Qt's application object takes for itself, and how many words each uses. Only
// these pass the first reading: anything else would reach Qt, which on a machine without a
// display aborts before any message of ours.
int QtOptionWords(const QString& word)
{
    static const QStringList withValue = {
        QStringLiteral("-platform"),      QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),  QStringLiteral("-session"),
        QStringLiteral("-style"),         QStringLiteral("-stylesheet"),
        QStringLiteral("-display"),       QStringLiteral("-geometry"),
        QStringLiteral("-title"),         QStringLiteral("-name"),
        QStringLiteral("-visual")};
    static const QStringList flags = {
        QStringLiteral("-reverse"), QStringLiteral("-widgetcount"), QStringLiteral("-nograb"),
        QStringLiteral("-dograb"),  QStringLiteral("-sync"),        QStringLiteral("-cmap"),
        QStringLiteral("-testability")};
    // section keeps the part before any '=', so "-style=fusion" is looked up as "-style".
    const QString name = word.section(QLatin1Char('='), 0, 0);
    // -qmljsdebugger matches as a prefix, with or without "=value"; the flags must match the whole
    // word.
    if (name.startsWith(QLatin1String("-qmljsdebugger")) || flags.contains(word))
        return 1;
    if (withValue.contains(name))
        return name == word ? 2 : 1; // "-style=fusion" carries its value
    return 0;
}

} // namespace

TCommandLine TCommandLine::Parse(const QStringList& args, bool qtOptions)
{
    TCommandLine line;
    const TOption* chosen = nullptr;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args.at(i);
        const TOption* option = Find(word);
        if (!option) {
            // The loop moves past all of Qt's words: for "-style fusion", words is 2, so i
            // advances one extra and ++i then passes the value.
            if (const int words = qtOptions ? QtOptionWords(word) : 0) {
                i += words - 1;
                continue;
            }
            // A leading '-' marks a mistyped option; any other word is a stray argument, because
            // values are taken only right after their option.
            if (word.startsWith(QLatin1Char('-')))
                return Failure(QStringLiteral("未知选项: %1").arg(word),
                               QStringLiteral("unknown option: %1").arg(word));
            return Failure(QStringLiteral("多余的参数: %1").arg(word),
                           QStringLiteral("unexpected argument: %1").arg(word));
        }
        const int count = ValueCount(*option);
        QStringList values;
        for (int k = 1; k <= count; ++k) {
            // A value may not begin with "--", so "--copy-database a --replace" fails instead of
            // taking --replace as TARGET; a value beginning with a single dash is still accepted.
            if (i + k >= args.size() || args.at(i + k).startsWith(QLatin1String("--")))
                return Failure(QStringLiteral("%1 需要 %2").arg(word, QString::fromLatin1(option->valueNames)),
                               QStringLiteral("%1 needs %2").arg(word, QString::fromLatin1(option->valueNames)));
            values << args.at(i + k);
        }
        // This skips the values just taken: for "--copy-database x y" at index 0, count is 2 and
        // the next word read is at index 3.
        i += count;
        switch (option->kind) {
        case Kind::Home:
            // When --home is repeated, the last one given wins.
            line.home = values.constFirst();
            break;
        case Kind::Replace:
            line.replace = true;
            break;
        case Kind::Action:
            // Repeating the same action is allowed, and its later values replace the earlier ones;
            // two different actions fail.
            if (chosen && chosen != option)
                return Failure(QStringLiteral("%1 和 %2 不能同时使用").arg(QLatin1String(chosen->name), QLatin1String(option->name)),
                               QStringLiteral("%1 and %2 cannot be used together").arg(QLatin1String(chosen->name), QLatin1String(option->name)));
            chosen = option;
            line.action = option->action;
            line.values = values;
            break;
        }
    }
    // --help wins over everything but a wrong word, so "tesoral --version --help" still explains.
    if (line.replace && line.action != A::CopyDatabase && line.action != A::Help)
        return Failure(QStringLiteral("--replace 只能与 --copy-database 一起使用"),
                       QStringLiteral("--replace goes only with --copy-database"));
    return line;
}

QString TCommandLine::Usage()
{
    QString text = Product::Title + QLatin1Char(' ') + Product::Edition + QLatin1String("\n\n");
    text += QStringLiteral("用法 / usage: tesoral [选项 / OPTION]...\n\n");
    text += QStringLiteral("不带选项时启动程序。/ Without an option the program starts.\n\n");
    for (const TOption& option : Options) {
        QString head = QLatin1String("  ");
        if (option.shortName)
            head += QLatin1String(option.shortName) + QLatin1String(", ");
        head += QLatin1String(option.name);
        // An option with no value names shows bare, as "--version" does, while "--copy-database"
        // shows "SOURCE TARGET".
        if (*option.valueNames)
            head += QLatin1Char(' ') + QLatin1String(option.valueNames);
        text += head + QLatin1Char('\n');
        // The help lines are read as UTF-8, while the option names and value names are read as
        // Latin-1.
        text += QLatin1String("      ") + QString::fromUtf8(option.chinese) + QLatin1Char('\n');
        text += QLatin1String("      ") + QString::fromUtf8(option.english) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "\nTARGET 和 SOURCE 是 SQLite 数据库文件的路径,或连接字符串:\n"
        "TARGET and SOURCE are the path of a SQLite file, or a connection string:\n"
        "  Provider=PostgreSQL;Data Source=HOST;Port=5432;Initial Catalog=DB;User ID=USER;Password=PW\n"
        "  Provider=SQLOLEDB.1;Data Source=HOST,1433;Initial Catalog=DB;User ID=USER;Password=PW\n"
        "\nQt 的标准选项(如 -platform、-style)同样可用。\n"
        "Qt's own options (such as -platform and -style) work as well.\n");
    return text;
}
