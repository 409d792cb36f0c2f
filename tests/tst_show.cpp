#include <QTest>

class tst_show : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_show)
#include "tst_show.moc"
