// The text cursor's rest: still after a while without input, blinking again at the next input.
#include "platform/session/TextCursorRest.h"
#include "startup/setUpApplication.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

class tst_textCursorRest : public QObject
{
    Q_OBJECT

private slots:
    void restsAndWakes_data();
    void restsAndWakes();
    void endGivesBlinkingBack();
    void programSetUpLetsTheCursorRest();
};

void tst_textCursorRest::restsAndWakes_data()
{
    QTest::addColumn<int>("input");
    QTest::newRow("key") << int(QEvent::KeyPress);
    QTest::newRow("click") << int(QEvent::MouseButtonPress);
    QTest::newRow("wheel") << int(QEvent::Wheel);
}

void tst_textCursorRest::restsAndWakes()
{
    QFETCH(int, input);
    const int blinking = QApplication::cursorFlashTime();
    QVERIFY(blinking > 0);
    QLineEdit box;
    box.show();
    box.setFocus();
    platform::TextCursorRest rest(nullptr, 50ms);
    QVERIFY(!rest.isResting());
    QTRY_VERIFY(rest.isResting());
    QCOMPARE(QApplication::cursorFlashTime(), 0);

    switch (QEvent::Type(input)) {
    case QEvent::KeyPress:
        QTest::keyClick(&box, Qt::Key_Right);
        break;
    case QEvent::MouseButtonPress:
        QTest::mouseClick(&box, Qt::LeftButton);
        break;
    default: {
        QWheelEvent wheel({5, 5},
            box.mapToGlobal(QPointF(5, 5)),
            {},
            {0, 120},
            Qt::NoButton,
            Qt::NoModifier,
            Qt::NoScrollPhase,
            false);
        QApplication::sendEvent(&box, &wheel);
    }
    }
    QVERIFY(!rest.isResting());
    QCOMPARE(QApplication::cursorFlashTime(), blinking);
    QTRY_VERIFY(rest.isResting()); // and rests again after the same while
}

void tst_textCursorRest::endGivesBlinkingBack()
{
    const int blinking = QApplication::cursorFlashTime();
    {
        platform::TextCursorRest rest(nullptr, 10ms);
        QTRY_VERIFY(rest.isResting());
    }
    QCOMPARE(QApplication::cursorFlashTime(), blinking);
}

// The program's own set-up is what gives every text box of it the rest.
void tst_textCursorRest::programSetUpLetsTheCursorRest()
{
    QVERIFY(!qApp->findChild<platform::TextCursorRest *>());
    startup::setUpApplication();
    QVERIFY(qApp->findChild<platform::TextCursorRest *>(QString(), Qt::FindDirectChildrenOnly));
}

QTEST_MAIN(tst_textCursorRest)
#include "tst_textCursorRest.moc"
