#include "catalogue/modConvienient.h"
#include "catalogue/modFileNames.h"
#include "platform/RuntimeError.h"
#include "platform/settings/leadingNumber.h"

#include <QTest>

class tst_helpers : public QObject
{
    Q_OBJECT

private slots:
    void pathHelpers_data();
    void pathHelpers();
    void setTrailingBackslashOtherEnding();
    void increment();
    void doubleLineBreak();
    void swapValues();
    void leadingNumber_data();
    void leadingNumber();
    void leadingNumberOverflow();
    void toInteger16_data();
    void toInteger16();
    void decimalText_data();
    void decimalText();
};

void tst_helpers::pathHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("folderFails");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("pathAfterFolder");
    QTest::addColumn<QString>("withoutBackslash");
    QTest::addColumn<QString>("withBackslash");

    QTest::newRow("file") << "C:\\Pics\\a.jpg"
                          << "a.jpg" << false << "C:\\Pics"
                          << "C:\\Pics\\a.jpg"
                          << "C:\\Pics\\a.jpg"
                          << "C:\\Pics\\a.jpg\\";
    QTest::newRow("folder with backslash") << "C:\\Pics\\"
                                           << "" << false << "C:\\Pics"
                                           << "C:\\Pics"
                                           << "C:\\Pics"
                                           << "C:\\Pics\\";
    QTest::newRow("folder") << "C:\\Pics"
                            << "Pics" << false << "C:"
                            << "C:\\Pics"
                            << "C:\\Pics"
                            << "C:\\Pics\\";
    QTest::newRow("drive root") << "C:\\"
                                << "" << false << "C:"
                                << "C:"
                                << "C:"
                                << "C:\\";
    QTest::newRow("file at root") << "C:\\a.jpg"
                                  << "a.jpg" << false << "C:"
                                  << "C:\\a.jpg"
                                  << "C:\\a.jpg"
                                  << "C:\\a.jpg\\";
    QTest::newRow("no backslash") << "a.jpg"
                                  << "a.jpg" << true << ""
                                  << "a.jpg"
                                  << "a.jpg"
                                  << "a.jpg\\";
    QTest::newRow("empty") << ""
                           << "" << true << ""
                           << ""
                           << ""
                           << "\\";
    QTest::newRow("two at the end") << "C:\\Pics\\\\"
                                    << "" << false << "C:\\Pics\\"
                                    << "C:\\Pics\\"
                                    << "C:\\Pics\\"
                                    << "C:\\Pics\\\\";
}

void tst_helpers::pathHelpers()
{
    QFETCH(QString, path);
    QFETCH(QString, fileName);
    QFETCH(bool, folderFails);
    QFETCH(QString, folder);
    QFETCH(QString, pathAfterFolder);
    QFETCH(QString, withoutBackslash);
    QFETCH(QString, withBackslash);

    const QString original = path;
    QCOMPARE(modFileNames::getFileName(path), fileName);
    QCOMPARE(path, original);

    QString forFolder = path;
    if (folderFails) {
        try {
            (void)modFileNames::getFolderPath(forFolder);
            QFAIL("getFolderPath gave a result for a path without a backslash");
        } catch (const platform::RuntimeError &error) {
            QCOMPARE(error.number(), platform::ErrorNumber::BadFileName);
        }
    } else {
        QCOMPARE(modFileNames::getFolderPath(forFolder), folder);
    }
    QCOMPARE(forFolder, pathAfterFolder);

    QString removing = path;
    QCOMPARE(modFileNames::setTrailingBackslash(removing, QString()), withoutBackslash);
    QCOMPARE(removing, withoutBackslash);
    QString adding = path;
    QCOMPARE(modFileNames::setTrailingBackslash(adding, QStringLiteral("\\")), withBackslash);
    QCOMPARE(adding, withBackslash);
}

void tst_helpers::setTrailingBackslashOtherEnding()
{
    QString path = QStringLiteral("C:\\Pics");
    QCOMPARE(modFileNames::setTrailingBackslash(path, QStringLiteral("/")), QStringLiteral("C:\\Pics"));
    QCOMPARE(modFileNames::setTrailingBackslash(path, QStringLiteral("\\\\")), QStringLiteral("C:\\Pics"));
}

void tst_helpers::increment()
{
    std::int32_t counter = 41;
    modConvienient::increment(counter);
    QCOMPARE(counter, 42);
    modConvienient::increment(counter, 5);
    QCOMPARE(counter, 47);

    counter = std::numeric_limits<std::int32_t>::max();
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, modConvienient::increment(counter));
    QCOMPARE(counter, std::numeric_limits<std::int32_t>::max());
}

void tst_helpers::doubleLineBreak()
{
    QCOMPARE(modConvienient::doubleLineBreak(), QStringLiteral("\r\n\r\n"));
}

void tst_helpers::swapValues()
{
    QString first = QStringLiteral("C:\\a.jpg");
    QString second = QStringLiteral("C:\\b.jpg");
    modConvienient::swapValues(first, second);
    QCOMPARE(first, QStringLiteral("C:\\b.jpg"));
    QCOMPARE(second, QStringLiteral("C:\\a.jpg"));
}

void tst_helpers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("whole") << "7" << 7.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "3." << 3.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("minus") << "-4" << -4.0;
    QTest::newRow("plus") << "+4" << 4.0;
    QTest::newRow("lone sign") << "-" << 0.0;
    QTest::newRow("blanks anywhere") << " 1 2\t3\n4" << 1234.0;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("letters end it") << "12abc" << 12.0;
    QTest::newRow("exponent") << "1.5E3" << 1500.0;
    QTest::newRow("small exponent") << "2e-2" << 0.02;
    QTest::newRow("exponent sign") << "1E+2" << 100.0;
    QTest::newRow("exponent without digits") << "3E" << 3.0;
    QTest::newRow("exponent sign without digits") << "3E-" << 3.0;
    QTest::newRow("hexadecimal") << "&HFF" << 255.0;
    QTest::newRow("hexadecimal lower case") << "&hff" << 255.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("hexadecimal ends at other letter") << "&H1G" << 1.0;
    QTest::newRow("hexadecimal without digits") << "&H" << 0.0;
    QTest::newRow("comma ends it") << "1,5" << 1.0;
    QTest::newRow("carriage return is no blank") << "1\r2" << 1.0;
    QTest::newRow("infinity is no number") << "inf" << 0.0;
}

void tst_helpers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(platform::leadingNumber(text), value);
}

void tst_helpers::leadingNumberOverflow()
{
    QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, (void)platform::leadingNumber(u"1E999"));
}

void tst_helpers::toInteger16_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::addColumn<bool>("overflows");

    QTest::newRow("2.5 to even") << 2.5 << 2 << false;
    QTest::newRow("3.5 to even") << 3.5 << 4 << false;
    QTest::newRow("-2.5 to even") << -2.5 << -2 << false;
    QTest::newRow("largest") << 32767.0 << 32767 << false;
    QTest::newRow("rounds into range") << 32767.4 << 32767 << false;
    QTest::newRow("rounds out of range") << 32767.5 << 0 << true;
    QTest::newRow("smallest") << -32768.0 << -32768 << false;
    QTest::newRow("too small") << -32769.0 << 0 << true;
    QTest::newRow("40000") << 40000.0 << 0 << true;
}

void tst_helpers::toInteger16()
{
    QFETCH(double, value);
    QFETCH(int, rounded);
    QFETCH(bool, overflows);
    if (overflows)
        QVERIFY_THROWS_EXCEPTION(platform::RuntimeError, (void)platform::toInteger16(value));
    else
        QCOMPARE(int(platform::toInteger16(value)), rounded);
}

void tst_helpers::decimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole") << 7.0 << "7";
    QTest::newRow("fraction") << 2.5 << "2.5";
    QTest::newRow("below one") << 0.5 << "0.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative") << -3.0 << "-3";
    QTest::newRow("small") << 0.0001 << "0.0001";
    QTest::newRow("large") << 99999.0 << "99999";
    QTest::newRow("binary fraction") << 1.2 << "1.2";
}

void tst_helpers::decimalText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(platform::decimalText(value), text);
}

QTEST_APPLESS_MAIN(tst_helpers)
#include "tst_helpers.moc"
