#include "InstanceLock.h"

#include <QDir>
#include <QStandardPaths>

namespace platform
{

InstanceLock::InstanceLock(const QString &lockFilePath)
    : lock(lockFilePath)
{
    lock.setStaleLockTime(0); // only a dead owner makes a lock stale, never its age
}

QString InstanceLock::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/ZelViredIdo.lock");
}

bool InstanceLock::previousInstanceRunning()
{
    if (lock.isLocked())
        return false;
    return !lock.tryLock(0) && lock.error() == QLockFile::LockFailedError;
}

void InstanceLock::release()
{
    lock.unlock();
}

} // namespace platform
