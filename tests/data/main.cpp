/*
 * Runs each data suite in turn inside its own block, so each suite object is destroyed before the
 * next one starts. The process exits with 1 if any suite reports failures.
 */
#include <QCoreApplication>
#include <QTest>

#include "tests.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TstSqlText t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstRecordSet t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstProgressiveRead t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstDatabase t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstSettings t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstConfig t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed ? 1 : 0;
}
