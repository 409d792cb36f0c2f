// A picture file as one stat tells it apart: device, inode, size, modification and change times.
#include "fileIdentity.h"

#include <sys/stat.h>

namespace pictures
{

FileIdentity identityOf(const struct stat &info)
{
    return {quint64(info.st_dev),
        quint64(info.st_ino),
        qint64(info.st_size),
        qint64(info.st_mtim.tv_sec),
        qint64(info.st_mtim.tv_nsec),
        qint64(info.st_ctim.tv_sec),
        qint64(info.st_ctim.tv_nsec)};
}

std::optional<FileIdentity> currentIdentity(const QByteArray &hostPath)
{
    struct stat info = {};
    if (::stat(hostPath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return identityOf(info);
}

} // namespace pictures
