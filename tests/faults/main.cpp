/*
 * Runs both test classes in order with the same arguments, adding up the failures qExec reports;
 * any failure gives exit code 1.
 */
#include <QCoreApplication>
#include <QTest>

#include "faults.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TstConcurrentEdits t;
        failed += QTest::qExec(&t, argc, argv);
    }
    {
        TstFaults t;
        failed += QTest::qExec(&t, argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
