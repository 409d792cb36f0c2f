#include "TestServices.h"

#include <QDir>
#include <QFile>

void RecordingMessageBoxes::show(const QString &text, const QString &title, platform::MessageIcon icon)
{
    messages.append({text, title, icon});
    if (onShow)
        onShow(messages.last());
}

float ScriptedClock::secondsSinceMidnight()
{
    return float(now);
}

std::chrono::milliseconds ScriptedClock::steadyTime()
{
    return steady;
}

void ScriptedClock::nap()
{
    ++naps;
    now += napStep;
    if (now >= 86400)
        now -= 86400;
}

float ScriptedRandom::next()
{
    return values.isEmpty() ? 0.0f : values.takeFirst();
}

void ScriptedRandom::reseedFromClock()
{
    ++reseeds;
}

float TestScreen::twipsPerPixelX() const
{
    return twipsPerPixel;
}

float TestScreen::twipsPerPixelY() const
{
    return twipsPerPixel;
}

QRect TestScreen::geometry() const
{
    return area;
}

qreal TestScreen::devicePixelRatio() const
{
    return pixelRatio;
}

QByteArray TestScreen::colourProfile() const
{
    return displayProfile;
}

void RecordingEnd::endNow()
{
    ++ends;
}

void RecordingScreenSaver::inhibit(QWindow *showWindow)
{
    held = true;
    window = showWindow;
    ++inhibits;
}

void RecordingScreenSaver::release()
{
    held = false;
}

namespace
{

QList<platform::Drive> testDrives(const QTemporaryDir &root)
{
    QDir(root.path()).mkpath(QStringLiteral("c"));
    QDir(root.path()).mkpath(QStringLiteral("d"));
    return {{u'C', QFile::encodeName(root.filePath(QStringLiteral("c"))), QStringLiteral("/")},
        {u'D', QFile::encodeName(root.filePath(QStringLiteral("d"))), QStringLiteral("CARD")},
        {u'E', QFile::encodeName(root.filePath(QStringLiteral("no-medium"))), QStringLiteral("DVD")}};
}

} // namespace

TestServices::TestServices(int yieldGapMilliseconds)
    : fileSystem(testDrives(root),
        QFile::encodeName(root.filePath(QStringLiteral("c"))),
        QFile::encodeName(root.filePath(QStringLiteral("c"))))
    , settings(root.filePath(QStringLiteral("settings")))
    , instanceLock(root.filePath(QStringLiteral("zel.lock")))
    , yield(yieldGapMilliseconds)
    , services(platform::servicesOf(*this))
{
}

QString TestServices::host(const QString &programPath) const
{
    return QFile::decodeName(fileSystem.hostPath(programPath));
}

QString TestServices::makeFolder(const QString &programPath) const
{
    QDir().mkpath(host(programPath));
    return programPath;
}

void TestServices::writeFile(const QString &programPath, const QByteArray &bytes) const
{
    QFile file(host(programPath));
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}
