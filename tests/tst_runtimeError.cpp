// The run-time errors' numbers and the texts the user reads for them.
#include "platform/RuntimeError.h"

#include <QTest>

Q_DECLARE_METATYPE(platform::ErrorNumber)

class tst_runtimeError : public QObject
{
    Q_OBJECT

private slots:
    void standardText_data();
    void standardText();
    void ownTextKeepsTheNumber();
};

void tst_runtimeError::standardText_data()
{
    QTest::addColumn<platform::ErrorNumber>("number");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    using platform::ErrorNumber;
    QTest::newRow("6") << ErrorNumber::Overflow << 6 << "Overflow";
    QTest::newRow("52") << ErrorNumber::BadFileName << 52 << "Bad file name";
    QTest::newRow("53") << ErrorNumber::FileNotFound << 53 << "File not found";
    QTest::newRow("68") << ErrorNumber::DeviceUnavailable << 68 << "Device unavailable";
    QTest::newRow("70") << ErrorNumber::PermissionDenied << 70 << "Permission denied";
    QTest::newRow("75") << ErrorNumber::PathFileAccess << 75 << "Path/File access error";
    QTest::newRow("76") << ErrorNumber::PathNotFound << 76 << "Path not found";
    QTest::newRow("380") << ErrorNumber::InvalidPropertyValue << 380 << "Invalid property value";
    QTest::newRow("481") << ErrorNumber::InvalidPicture << 481 << "Invalid picture";
    QTest::newRow("a number without a text of its own") << ErrorNumber(999) << 999 << "Error 999";
}

void tst_runtimeError::standardText()
{
    QFETCH(platform::ErrorNumber, number);
    QFETCH(int, value);
    QFETCH(QString, text);

    QCOMPARE(int(number), value);
    QCOMPARE(platform::errorText(number), text);
    try {
        throw platform::RuntimeError(number);
    } catch (const platform::RuntimeError &error) {
        QCOMPARE(error.number(), number);
        QCOMPARE(error.description(), text);
        QCOMPARE(QString::fromStdString(error.what()), text);
    }
}

void tst_runtimeError::ownTextKeepsTheNumber()
{
    // A text that says more than the standard one (which file could not be written) replaces it.
    const platform::RuntimeError error(
        platform::ErrorNumber::PathFileAccess, QStringLiteral("C:\\a\u00e9.ini cannot be written"));
    QCOMPARE(error.number(), platform::ErrorNumber::PathFileAccess);
    QCOMPARE(error.description(), QStringLiteral("C:\\a\u00e9.ini cannot be written"));
}

QTEST_MAIN(tst_runtimeError)
#include "tst_runtimeError.moc"
