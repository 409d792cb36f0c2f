#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform
{

InstanceLock::InstanceLock(QString lockFilePath)
    : path(std::move(lockFilePath))
{
}

InstanceLock::~InstanceLock()
{
    release();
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
    if (descriptor >= 0)
        return false;
    const int file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        ::close(file);
        return heldElsewhere;
    }
    descriptor = file;
    return false;
}

void InstanceLock::release()
{
    // The file stays: removing it could let a starting instance lock a file that is no longer the one others open.
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace platform
