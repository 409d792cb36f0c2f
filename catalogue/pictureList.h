// The picture list of one show and the rule for which file names count as pictures.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace platform
{
class FileSystem;
}

/// The pictures of one show, listed folder by folder.
namespace pictureList
{

constexpr std::int32_t pictureLimit = 2000;

/// Full paths at positions 0 to picCount - 1; position 2000 is never filled.
using PictureArray = std::array<QString, pictureLimit + 1>;

/// A picture is a name whose last three characters, in lower case, are "jpg", "gif" or "bmp".
[[nodiscard]] bool isPicture(const QString &name);

enum class Listing {
    Complete,
    LimitReached,
};

/// Appends folder + name for each picture among the plain files of folder (which ends in a backslash), in the
/// file system's order. Returns LimitReached, with count at the limit, when a picture beyond it is found.
Listing listPictures(
    platform::FileSystem &fileSystem, const QString &folder, PictureArray &pictures, std::int32_t &count);

} // namespace pictureList
