#include "pictureList.h"

#include "platform/FileSystem.h"

namespace pictureList
{

bool isPicture(const QString &name)
{
    const QString ending = name.right(3).toLower();
    return ending == u"jpg" || ending == u"gif" || ending == u"bmp";
}

Listing listPictures(
    platform::FileSystem &fileSystem, const QString &folder, PictureArray &pictures, std::int32_t &count)
{
    for (QString name = fileSystem.firstEntry(folder + u'*', platform::attribute::plainFiles); !name.isEmpty();
         name = fileSystem.nextEntry()) {
        if (!isPicture(name))
            continue;
        if (count >= pictureLimit)
            return Listing::LimitReached;
        pictures[count++] = folder + name;
    }
    return Listing::Complete;
}

} // namespace pictureList
