/*
 * Holds this run's build string and the publisher's "a" setting in file-local strings, read and
 * written through plain getters and setters; the build starts as Build.
 */
#include "config/product.h"

namespace Product {

namespace {
QString g_build = Build;
QString g_a;
} // namespace

QString MakeBuildString(bool configExists, const QString& suffix)
{
    if (!configExists)
        return Build;
    return QStringLiteral("(%1%2)").arg(Build, suffix);
}

QString CurrentBuild()
{
    return g_build;
}

void SetCurrentBuild(const QString& build)
{
    g_build = build;
}

QString PublisherA()
{
    return g_a;
}

void SetPublisherA(const QString& a)
{
    g_a = a;
}

} // namespace Product
