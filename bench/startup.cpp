// Process start to the splash painted, against a bare Qt program showing one empty window, both started alike.
#include "benchSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Starts the program and returns the milliseconds until it writes its byte.
double untilPainted(const QString &program)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    QByteArray path = QFile::encodeName(program);
    char *argv[] = {path.data(), nullptr};
    const double start = bench::nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", path.constData());
        std::exit(2);
    }
    close(pipeEnds[1]);
    char byte = 0;
    const bool painted = read(pipeEnds[0], &byte, 1) == 1;
    const double elapsed = bench::nowMs() - start;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!painted) {
        std::fprintf(stderr, "%s ended without painting\n", path.constData());
        std::exit(2);
    }
    return elapsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString ours = folder + QStringLiteral("/bench_splash");
    const QString bare = folder + QStringLiteral("/bench_bare_window");
    untilPainted(ours);
    untilPainted(bare);
    std::vector<double> oursTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < bench::repetitions(); ++i) {
        oursTimes.push_back(untilPainted(ours));
        bareTimes.push_back(untilPainted(bare));
    }
    bench::printRow(
        QStringLiteral("start-up: to splash painted"), bench::median(oursTimes), bench::median(bareTimes), "ms", 1.5);
    return 0;
}
