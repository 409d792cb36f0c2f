#include "unprivilegedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace
{

const QString userName = QStringLiteral("zeltest");
const QString runMarker = QStringLiteral("ZEL_UNPRIVILEGED_RUN");
constexpr int runTimeoutMs = 240000;

QString startError(const QProcess &process)
{
    return process.error() == QProcess::FailedToStart ? process.errorString() : QString();
}

struct Account {
    uid_t uid;
    gid_t gid;
};

std::optional<Account> lookUp()
{
    const passwd *entry = ::getpwnam(qPrintable(userName));
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

// The user, made when missing; another test making it at the same moment is fine, useradd locks the files.
std::optional<Account> account(QString &why)
{
    if (const std::optional<Account> found = lookUp())
        return found;
    QProcess useradd;
    useradd.start(QStringLiteral("useradd"),
        {u"--system"_qs,
            u"--user-group"_qs,
            u"--no-create-home"_qs,
            u"--home-dir"_qs,
            u"/nonexistent"_qs,
            u"--shell"_qs,
            u"/usr/sbin/nologin"_qs,
            userName});
    useradd.waitForFinished();
    if (const std::optional<Account> made = lookUp())
        return made;
    why = QStringLiteral("no user %1 and useradd could not make one: %2")
              .arg(userName, QString::fromLocal8Bit(useradd.readAllStandardError()).trimmed() + startError(useradd));
    return std::nullopt;
}

} // namespace

bool modeBitsBind()
{
    static const bool bind = [] {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("shut")));
        const int made = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0);
        if (made < 0)
            return true;
        ::close(made);
        const int opened = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (opened < 0)
            return true;
        ::close(opened);
        return false;
    }();
    return bind;
}

bool isUnprivilegedRun()
{
    return qEnvironmentVariableIsSet(qPrintable(runMarker));
}

UnprivilegedRun runRowUnprivileged(const QString &testFunction, const QString &row)
{
    UnprivilegedRun run;
    if (::geteuid() != 0) {
        run.report = QStringLiteral("not root, so no other user can be taken on");
        return run;
    }
    const std::optional<Account> user = account(run.report);
    if (!user)
        return run;
    run.account = QStringLiteral("%1 (uid %2)").arg(userName).arg(user->uid);

    QTemporaryDir sandbox;
    const QByteArray sandboxPath = QFile::encodeName(sandbox.path());
    if (!sandbox.isValid() || ::chown(sandboxPath.constData(), user->uid, user->gid) != 0
        || ::chmod(sandboxPath.constData(), 0700) != 0) {
        run.report = QStringLiteral("no folder of its own for %1").arg(run.account);
        return run;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), sandbox.path());
    environment.insert(QStringLiteral("TMPDIR"), sandbox.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox.path());
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(runMarker, QStringLiteral("1"));

    const QStringList drop{QStringLiteral("--reuid=%1").arg(user->uid),
        QStringLiteral("--regid=%1").arg(user->gid),
        QStringLiteral("--init-groups"),
        QStringLiteral("--")};
    const auto runAsUser = [&](const QString &program, const QStringList &arguments, QProcess &process) {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(sandbox.path());
        process.start(QStringLiteral("setpriv"), drop + QStringList{program} + arguments);
        return process.waitForFinished(runTimeoutMs) && process.exitStatus() == QProcess::NormalExit;
    };
    const QString binary = QCoreApplication::applicationFilePath();

    // Can that user reach its folder and run this binary at all (setpriv present, the build's folders open to it)?
    QProcess reach;
    QProcess probe;
    if (!runAsUser(QStringLiteral("test"), {QStringLiteral("-w"), sandbox.path()}, reach) || reach.exitCode() != 0) {
        run.report = QStringLiteral("%1 cannot write to %2 (is the temporary folder closed to other users?) %3")
                         .arg(run.account, sandbox.path(), startError(reach));
        return run;
    }
    if (!runAsUser(binary, {QStringLiteral("-functions")}, probe) || probe.exitCode() != 0) {
        run.report = QStringLiteral("cannot run %1 as %2 through setpriv: %3")
                         .arg(binary,
                             run.account,
                             QString::fromLocal8Bit(probe.readAllStandardError()).trimmed() + startError(probe));
        return run;
    }

    QProcess test;
    const bool finished = runAsUser(binary, {testFunction + u':' + row}, test);
    const QString output = QString::fromLocal8Bit(test.readAllStandardOutput() + test.readAllStandardError());
    const QString passLine =
        QStringLiteral("PASS   : ") + QCoreApplication::applicationName() + u"::"_qs + testFunction + u'(' + row + u')';
    if (!finished || test.exitCode() != 0 || !output.contains(passLine)) {
        run.outcome = UnprivilegedRun::Outcome::Failed;
        run.report = output;
        return run;
    }
    run.outcome = UnprivilegedRun::Outcome::Passed;
    QStringList infos;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QStringLiteral("QINFO  : "))) {
            const qsizetype end = line.indexOf(u") ");
            infos.append(end >= 0 ? line.mid(end + 2) : line);
        }
    }
    run.report = infos.join(QStringLiteral("; "));
    return run;
}
