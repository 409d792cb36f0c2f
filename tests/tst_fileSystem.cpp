#include <QTest>

class tst_fileSystem : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_fileSystem)
#include "tst_fileSystem.moc"
