// Loading and saving a settings file the size of the largest the store reads (1 MiB in 262,144 short lines), as
// the program does at its start (the eight start-up keys, the drive map) and at Save Settings, each with a store
// that has read nothing before.
#include "benchSupport.h"

#include "control/startupSettings.h"
#include "platform/settings/driveMap.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <vector>

namespace
{

// Each shape fills the file with 4-byte lines: entries of the program's own section, other sections, or lines the
// reading passes over.
QByteArray settingsText(const QByteArray &shape)
{
    QByteArray text = "[StartUp]\nPath=C:\\\nInterval=2\n";
    constexpr qsizetype size = qsizetype(1024) * 1024;
    const QByteArray line = shape == "entries" ? "k=1\n" : shape == "sections" ? "[s]\n" : ";  \n";
    while (text.size() + line.size() <= size)
        text += line;
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    bench::Services fixture(QFile::encodeName(QDir::tempPath()));
    const QString folder = fixture.scratch.filePath(QStringLiteral("settings"));
    const QString path = platform::SettingsStore(folder).filePath(startupSettings::application);
    QDir().mkpath(QFileInfo(path).path());
    for (const QByteArray shape : {"entries", "sections", "comments"}) {
        std::vector<double> loads;
        std::vector<double> saves;
        for (int i = 0; i < bench::repetitions(); ++i) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(settingsText(shape)) < 0)
                return 1;
            file.close();
            // A store of its own for each step, as a program just started has: nothing of the file read before.
            platform::SettingsStore store(folder);
            double start = bench::nowMs();
            const std::optional<startupSettings::StoredValues> stored = startupSettings::restore(store);
            const platform::DriveMap map = platform::readDriveMap(store, startupSettings::application);
            loads.push_back(bench::nowMs() - start);
            if (!stored)
                return 1;
            platform::SettingsStore saving(folder);
            start = bench::nowMs();
            startupSettings::save(saving,
                {stored->path, stored->interval, 1, 0, 0, 0, 0, 0},
                {platform::driveMapChanges(saving, startupSettings::application, map)});
            saves.push_back(bench::nowMs() - start);
        }
        const QString lines =
            QStringLiteral("%1 lines of %2").arg(settingsText(shape).count('\n')).arg(QString::fromLatin1(shape));
        bench::printBoundRow(
            QStringLiteral("settings: load 1 MiB, ") + lines, bench::median(loads), QStringLiteral("ms"), 50);
        bench::printBoundRow(
            QStringLiteral("settings: save 1 MiB, ") + lines, bench::median(saves), QStringLiteral("ms"), 50);
    }
    return 0;
}
