#include <QtTest>

class reporttemplateTest : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(reporttemplateTest)
#include "tst_reporttemplate.moc"
