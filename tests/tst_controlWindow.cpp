#include <QTest>

class tst_controlWindow : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_controlWindow)
#include "tst_controlWindow.moc"
