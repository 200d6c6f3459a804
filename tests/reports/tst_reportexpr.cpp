#include <QtTest>

class reportexprTest : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(reportexprTest)
#include "tst_reportexpr.moc"
