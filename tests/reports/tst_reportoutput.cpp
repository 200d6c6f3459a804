#include <QtTest>

class reportoutputTest : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(reportoutputTest)
#include "tst_reportoutput.moc"
