#include <QtTest>

class ReportPreviewTest : public QObject
{
    Q_OBJECT
};

QTEST_MAIN(ReportPreviewTest)
#include "tst_reportpreview.moc"
