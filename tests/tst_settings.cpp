#include <QTest>

class tst_settings : public QObject {
    Q_OBJECT
};

QTEST_MAIN(tst_settings)
#include "tst_settings.moc"
