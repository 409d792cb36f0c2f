#include <QTest>

class tst_splash : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_splash)
#include "tst_splash.moc"
