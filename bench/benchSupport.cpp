#include "benchSupport.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench
{

namespace
{

platform::Clock &pickClock(platform::Clock *override, platform::Clock &fallback)
{
    return override ? *override : fallback;
}

qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

} // namespace

Services::Services(const QByteArray &dataFolder, platform::Clock *clockOverride)
    : fileSystem({{u'C', dataFolder, QStringLiteral("DATA")}}, dataFolder, dataFolder)
    , settings(scratch.filePath(QStringLiteral("settings")))
    , instanceLock(scratch.filePath(QStringLiteral("zel.lock")))
    , clock(pickClock(clockOverride, systemClock))
    , services(platform::servicesOf(*this))
{
}

QString Services::programPath(const QByteArray &hostPath) const
{
    return fileSystem.programPath(hostPath);
}

double nowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

pid_t start(const QStringList &arguments, bool quietErrors)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (quietErrors)
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

double runMs(const QStringList &arguments)
{
    const double begun = nowMs();
    const pid_t pid = start(arguments, false);
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = nowMs() - begun;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(arguments.value(0)));
        std::exit(2);
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const double position = fraction * double(values.size() - 1);
    const auto low = std::size_t(std::floor(position));
    const auto high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (position - double(low));
}

int repetitions()
{
    const int asked = qEnvironmentVariableIntValue("ZEL_BENCH_REPEAT");
    return std::max(asked, 7);
}

void printRow(const QString &metric, double ours, double reference, const QString &unit, double target)
{
    const double ratio = ours / reference;
    std::printf("%s\t%.1f %s\t%.1f %s\t%.2f\t<= %.2f\t%s\n",
        qPrintable(metric),
        ours,
        qPrintable(unit),
        reference,
        qPrintable(unit),
        ratio,
        target,
        ratio <= target ? "pass" : "FAIL");
    std::fflush(stdout);
}

void printBoundRow(const QString &metric, double ours, const QString &unit, double bound)
{
    std::printf("%s\t%.1f %s\t-\t-\t<= %.0f %s\t%s\n",
        qPrintable(metric),
        ours,
        qPrintable(unit),
        bound,
        qPrintable(unit),
        ours <= bound ? "pass" : "FAIL");
    std::fflush(stdout);
}

qint64 peakResidentBytes()
{
    return statusKilobytes("VmHWM:") * 1024;
}

qint64 residentBytes()
{
    return statusKilobytes("VmRSS:") * 1024;
}

qint64 fileResidentBytes()
{
    return statusKilobytes("RssFile:") * 1024;
}

} // namespace bench
