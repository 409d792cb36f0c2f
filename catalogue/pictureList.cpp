// The picture list of one show: which names count, and the listing of one folder.
#include "pictureList.h"

#include "platform/files/FileSystem.h"

#include <algorithm>
#include <string_view>

namespace pictureList
{

bool isPicture(const QString &name)
{
    const QStringView ending = QStringView(name).right(3);
    const auto isAscii = [](QChar c) {
        return c.unicode() < 0x80;
    };
    if (ending.size() == 3 && std::all_of(ending.begin(), ending.end(), isAscii)) {
        // Most names: lowered in place, without making a text of the ending.
        char16_t lowered[3];
        std::transform(ending.begin(), ending.end(), lowered, [](QChar c) {
            return char16_t(c.toLatin1() >= 'A' && c.toLatin1() <= 'Z' ? c.unicode() - u'A' + u'a' : c.unicode());
        });
        const std::u16string_view text(lowered, 3);
        return text == u"jpg" || text == u"gif" || text == u"bmp";
    }
    const QString lowered = ending.toString().toLower(); // by the full rules, which a name beyond ASCII needs
    return lowered == u"jpg" || lowered == u"gif" || lowered == u"bmp";
}

Listing listPictures(
    platform::FileSystem &fileSystem, const QString &folder, PictureArray &pictures, std::int32_t &count)
{
    // Names that cannot pass the picture test are passed over as read: no text is made of them, none is sorted. The
    // test below still decides; these patterns hold back no name it takes.
    static const platform::EntryFilter candidates{.anyOf = {"*jpg", "*gif", "*bmp"}};
    for (QString name = fileSystem.firstEntry(
             folder + u'*', platform::attribute::plainFiles, platform::EntryOrder::byName, candidates);
         !name.isEmpty();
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
