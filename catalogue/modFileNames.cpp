// Path helpers on backslash-separated paths.
#include "modFileNames.h"

#include "platform/RuntimeError.h"

namespace modFileNames
{

namespace
{
constexpr QChar backslash = u'\\';
}

QString getFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(backslash) + 1);
}

QString getFolderPath(QString &path)
{
    if (path.endsWith(backslash)) {
        path.chop(1);
        return path;
    }
    const qsizetype last = path.lastIndexOf(backslash);
    if (last < 0)
        throw platform::RuntimeError(platform::ErrorNumber::BadFileName);
    return path.left(last);
}

QString setTrailingBackslash(QString &path, const QString &ending)
{
    if (ending.isEmpty()) {
        if (path.endsWith(backslash))
            path.chop(1);
    } else if (ending == backslash) {
        if (!path.endsWith(backslash))
            path.append(backslash);
    }
    return path;
}

} // namespace modFileNames
