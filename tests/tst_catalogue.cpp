#include <QTest>

class tst_catalogue : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_catalogue)
#include "tst_catalogue.moc"
