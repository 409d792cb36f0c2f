// Names a disk or a settings file may hold: shown on one line and with their backslashes wherever they appear, in a
// folder list drawn as a tree, refused when no host path can hold them.
#include "control/DriveList.h"
#include "control/FolderList.h"
#include "control/frmMain.h"
#include "platform/files/hostNames.h"
#include "platform/files/oneLineName.h"
#include "show/Form1.h"
#include "show/pictures/PictureBox.h"
#include "support/TestServices.h"
#include "support/pictureFiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <utility>

namespace
{

constexpr int keyEnter = 13;

QStringList rowTexts(const QListWidget &list)
{
    QStringList texts;
    for (int row = 0; row < list.count(); ++row)
        texts.append(list.item(row)->text().trimmed());
    return texts;
}

bool breaksOrHidesText(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c == QChar(0x2028)
            || c == QChar(0x2029) || c.isSurrogate();
    });
}

// The columns of a row that hold anything but the list's background: its icon, then after a gap its name.
QList<int> markedColumns(const QImage &image, const QRect &row, QRgb background)
{
    QList<int> columns;
    for (int x = row.left(); x <= row.right(); ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (image.pixel(x, y) != background) {
                columns.append(x);
                break;
            }
        }
    }
    return columns;
}

// Where a row's icon starts and where its name starts: the first marked column, and the first after a gap.
std::pair<int, int> iconAndNameStart(const QList<int> &columns)
{
    for (qsizetype i = 1; i < columns.size(); ++i) {
        if (columns[i] > columns[i - 1] + 1)
            return {columns.first(), columns[i]};
    }
    return {columns.value(0, -1), -1};
}

} // namespace

class tst_names : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void shownName_data();
    void shownName();
    void oneLineName_data();
    void oneLineName();
    void folderListShowsEachNameOnOneLine();
    void folderListIndentsIconWithName();
    void driveListShowsEachNameOnOneLine();
    void showNamesThePicture_data();
    void showNamesThePicture();

    void pathNoHostCanHoldIsRefused_data();
    void pathNoHostCanHoldIsRefused();
};

void tst_names::initTestCase()
{
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_names::shownName_data()
{
    QTest::addColumn<QString>("text"); // as a program path holds it
    QTest::addColumn<QString>("shown");

    const QString standIn{QChar(platform::backslashStandIn)};
    // A real U+29F5 in a host name is carried as the stray codes of its three UTF-8 bytes.
    const QString realU29F5 = QString(QChar(0xDCE2)) + QChar(0xDCA7) + QChar(0xDCB5);
    QTest::newRow("plain") << "Holiday 2024"
                           << "Holiday 2024";
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a backslash in a name") << "back" + standIn + "slash.jpg"
                                           << "back\\slash.jpg";
    QTest::newRow("backslashes in a path, beside its separators")
        << "C:\\dir" + standIn + "with\\" + standIn + standIn + "x"
        << "C:\\dir\\with\\\\\\x";
    QTest::newRow("a real U+29F5") << "a" + realU29F5 + "b" << QStringLiteral("a\u29f5b");
    QTest::newRow("a real U+29F5 beside a backslash") << realU29F5 + standIn << QStringLiteral("\u29f5\\");
    QTest::newRow("the first stray codes of a real U+29F5 only")
        << QString(QChar(0xDCE2)) + QChar(0xDCA7) + "x" << QString(QChar(0xDCE2)) + QChar(0xDCA7) + "x";
    QTest::newRow("other stray bytes") << QString(QChar(0xDCE9)) + QChar(0xDCFF)
                                       << QString(QChar(0xDCE9)) + QChar(0xDCFF);
    QTest::newRow("beyond ASCII") << QStringLiteral("caf\u00e9 \u00a0") << QStringLiteral("caf\u00e9 \u00a0");
}

void tst_names::shownName()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QCOMPARE(platform::shownName(text), shown);
}

void tst_names::oneLineName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << "Holiday 2024"
                           << "Holiday 2024";
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("line feed") << "new\nline" << QStringLiteral("new\u2424line");
    QTest::newRow("carriage return and line feed") << "a\r\nb" << QStringLiteral("a\u240d\u2424b");
    QTest::newRow("tab") << "a\tb" << QStringLiteral("a\u2409b");
    QTest::newRow("NUL and bell") << QString(QChar(0)) + u"\a"_qs << QStringLiteral("\u2400\u2407");
    QTest::newRow("unit separator") << "\x1f" << QStringLiteral("\u241f");
    QTest::newRow("delete") << "\x7f" << QStringLiteral("\u2421");
    QTest::newRow("next line") << QStringLiteral("a\u0085b") << QStringLiteral("a\u2424b");
    QTest::newRow("line and paragraph separators") << QStringLiteral("\u2028\u2029") << QStringLiteral("\u2424\u2424");
    QTest::newRow("other C1 control") << QStringLiteral("\u009b") << QStringLiteral("\ufffd");
    QTest::newRow("stray bytes") << QString(QChar(0xDCE9)) + QChar(0xDCFF) << QStringLiteral("\ufffd\ufffd");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + u"x"_qs << QStringLiteral("\ufffdx");
    QTest::newRow("character beyond the basic plane")
        << QString::fromUcs4(U"\U0001F4AF", 1) << QString::fromUcs4(U"\U0001F4AF", 1);
    QTest::newRow("letters, space and the backslash stand-in")
        << QStringLiteral("caf\u00e9 \u00a0back\u29f5slash") << QStringLiteral("caf\u00e9 \u00a0back\\slash");
    QTest::newRow("a real U+29F5") << QString(QChar(0xDCE2)) + QChar(0xDCA7) + QChar(0xDCB5)
                                   << QStringLiteral("\u29f5");
}

void tst_names::oneLineName()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    QCOMPARE(platform::oneLineName(name), shown);
}

void tst_names::folderListShowsEachNameOnOneLine()
{
    TestServices t;
    const QString pics = t.host(t.makeFolder(QStringLiteral("C:\\pics")));
    for (const char *name : {"new\nline", "tab\there", "bell\a", "plain", "back\\slash"})
        QVERIFY(QDir().mkpath(pics + u'/' + QString::fromLatin1(name)));
    QVERIFY(QDir().mkpath(pics + QStringLiteral("/new\nline/inside\r")));

    FolderList list(t.fileSystem, t.yield, nullptr);
    list.setPath(QStringLiteral("C:\\pics"));
    QStringList texts = rowTexts(list);
    QCOMPARE(texts,
        (QStringList{u"c:\\"_qs,
            u"pics"_qs,
            u"back\\slash"_qs,
            QStringLiteral("bell\u2407"),
            QStringLiteral("new\u2424line"),
            u"plain"_qs,
            QStringLiteral("tab\u2409here")}));

    // The row opens the folder of the real name, and the chain down to it is drawn the same way.
    QListWidgetItem *marked = list.item(int(texts.indexOf(QStringLiteral("new\u2424line"))));
    emit list.itemActivated(marked);
    QCOMPARE(list.path(), QStringLiteral("C:\\pics\\new\nline"));
    texts = rowTexts(list);
    QCOMPARE(
        texts, (QStringList{u"c:\\"_qs, u"pics"_qs, QStringLiteral("new\u2424line"), QStringLiteral("inside\u240d")}));
    for (const QString &text : texts)
        QVERIFY2(!breaksOrHidesText(text), qPrintable(text));
    QCOMPARE(QListWidget().fontMetrics().inFont(u'\\'), true);
    qInfo("line breaks, tabs and other control characters drawn as visible marks on one row, a backslash as a "
          "backslash; the marked row opens the folder of its real name");
}

void tst_names::folderListIndentsIconWithName()
{
    TestServices t;
    // Names of one first letter, whose glyphs start alike.
    t.makeFolder(QStringLiteral("C:\\xa\\xb\\xc\\xd1"));
    t.makeFolder(QStringLiteral("C:\\xa\\xb\\xc\\xd2"));
    FolderList list(t.fileSystem, t.yield, nullptr);
    list.resize(300, 200);
    list.setPath(QStringLiteral("C:\\xa\\xb\\xc"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Nothing highlighted, so that the first mark of each row is its icon.
    list.setCurrentItem(nullptr);
    list.clearSelection();
    const QImage image = list.viewport()->grab().toImage();
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2); // below the last row

    const QList<int> depths{0, 1, 2, 3, 4, 4}; // c:\, xa, xb, xc, then xc's subfolders xd1 and xd2
    QCOMPARE(list.count(), depths.size());
    QList<std::pair<int, int>> starts; // icon, name
    for (int row = 0; row < list.count(); ++row)
        starts.append(iconAndNameStart(markedColumns(image, list.visualItemRect(list.item(row)), background)));
    const int step = starts[1].first - starts[0].first;
    QVERIFY2(step >= 4, qPrintable(QString::number(step)));
    for (int row = 0; row < list.count(); ++row) {
        QCOMPARE(starts[row].first, starts[0].first + depths[row] * step);
        if (row > 0) // the name moves with its icon
            QCOMPARE(starts[row].second - starts[row].first, starts[1].second - starts[1].first);
    }
    qInfo("each row's icon moved right by its depth with its name, %d pixels a level", step);
}

void tst_names::driveListShowsEachNameOnOneLine()
{
    TestServices t;
    platform::FileSystem fileSystem({{u'C', QFile::encodeName(t.host(QStringLiteral("C:\\"))), u"/"_qs},
                                        {u'D', "/nonexistent-card", u"two\nlines"_qs},
                                        {u'E', "/nonexistent-stick", QString(QChar(0xDCE9)) + u"\x7f"_qs},
                                        {u'F', "/media/a\\b", QStringLiteral("a\u29f5b")}},
        QFile::encodeName(t.host(QStringLiteral("C:\\"))),
        QFile::encodeName(t.host(QStringLiteral("C:\\"))));

    const DriveList list(fileSystem, nullptr);
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.itemText(i));
    qInfo("volume names with a line break, a stray byte or DEL listed on one line each, a backslash as a backslash");
    QCOMPARE(texts,
        (QStringList{u"c: [/]"_qs,
            QStringLiteral("d: [two\u2424lines]"),
            QStringLiteral("e: [\ufffd\u2421]"),
            QStringLiteral("f: [a\\b]")}));
}

void tst_names::showNamesThePicture_data()
{
    QTest::addColumn<QString>("folder"); // as the program names it
    QTest::addColumn<QString>("hostFolder"); // below the drive's root, as the disk names it
    QTest::addColumn<QString>("file"); // as the disk names it
    QTest::addColumn<QString>("label");

    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\u29F5with") << u"dir\\with"_qs << u"back\\slash.jpg"_qs
                                 << QStringLiteral("C:\\dir\\with\r\nback\\slash.jpg");
    QTest::newRow("control characters") << QStringLiteral("C:\\new\nline") << u"new\nline"_qs << u"a\tb.jpg"_qs
                                        << QStringLiteral("C:\\new\u2424line\r\na\u2409b.jpg");
}

void tst_names::showNamesThePicture()
{
    QFETCH(QString, folder);
    QFETCH(QString, hostFolder);
    QFETCH(QString, file);
    QFETCH(QString, label);
    TestServices t;
    const QString host = t.host(t.makeFolder(folder));
    QCOMPARE(host, t.host(QStringLiteral("C:\\")) + u'/' + hostFolder);
    QVERIFY(writePicture(host + u'/' + file, QSize(40, 30)));

    frmMain w(t.services);
    w.Form_Load();
    w.Dir1->setPath(folder);
    QCOMPARE(w.lblInfo->text().split(u"\r\n"_qs).last(), u"1 Images"_qs);
    w.chkShowFile->setChecked(true);
    w.cmdBegin_Click();
    Form1 *show = w.showWindow();
    QVERIFY(show && !show->isUnloaded());
    QCOMPARE(show->picCount, 1);
    QVERIFY(show->Image1->isShown()); // opened and shown
    // two lines, the folder and the file, each shown on one line
    QCOMPARE(show->lblFileName->text(), label);
    QVERIFY(t.messageBoxes.messages.isEmpty());
    show->Form_DblClick();
    qInfo("counted, listed, opened and named on two lines");
}

void tst_names::pathNoHostCanHoldIsRefused_data()
{
    QTest::addColumn<QString>("how"); // "typed", "stored" through the settings store, or "file" bytes as they are
    QTest::addColumn<QString>("path");

    const QString nul(QChar(0));
    for (const QString &how : {u"typed"_qs, u"stored"_qs, u"file"_qs}) {
        QTest::addRow("%s: NUL before a folder", qPrintable(how)) << how << u"C:\\photos"_qs + nul + u"\\trip"_qs;
        QTest::addRow("%s: NUL at the end", qPrintable(how)) << how << u"C:\\photos"_qs + nul;
    }
    // A settings file cannot carry a lone surrogate: only typing can.
    QTest::addRow("typed: lone high surrogate") << u"typed"_qs << u"C:\\photos"_qs + QChar(0xD800);
    QTest::addRow("typed: lone low surrogate") << u"typed"_qs << u"C:\\photos"_qs + QChar(0xDC20);
}

void tst_names::pathNoHostCanHoldIsRefused()
{
    QFETCH(QString, how);
    QFETCH(QString, path);

    // C:\photos exists, so a path cut at the bad character would open it.
    TestServices t;
    t.makeFolder(QStringLiteral("C:\\photos\\trip"));
    t.makeFolder(QStringLiteral("C:\\start"));
    if (how == u"stored") {
        t.settings.write(u"ZelViredIdo"_qs, u"StartUp"_qs, u"Path"_qs, path);
        t.settings.write(u"ZelViredIdo"_qs, u"StartUp"_qs, u"Interval"_qs, u"3"_qs);
    } else if (how == u"file") {
        const QString file = t.settings.filePath(u"ZelViredIdo"_qs);
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("[StartUp]\nPath=" + path.toUtf8() + "\nInterval=3\n");
    }
    if (how != u"typed")
        QCOMPARE(t.settings.read(u"ZelViredIdo"_qs, u"StartUp"_qs, u"Path"_qs), path);

    frmMain w(t.services);
    w.Form_Load();
    if (how == u"typed") {
        w.Dir1->setPath(QStringLiteral("C:\\start"));
        w.txtJump->setText(path);
        w.txtJump_KeyPress(keyEnter);
        QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\start"));
        QCOMPARE(w.txtJump->text(), QStringLiteral("C:\\start"));
    } else {
        QCOMPARE(w.Dir1->path(), QStringLiteral("C:\\")); // the folder it started in
        QCOMPARE(w.Text1->text(), QStringLiteral("3")); // the other values still come back
    }
    QVERIFY(t.messageBoxes.messages.isEmpty());
    qInfo("refused as a bad file name, silently: the folder list stayed at %s", qPrintable(w.Dir1->path()));
}

QTEST_MAIN(tst_names)
#include "tst_names.moc"
