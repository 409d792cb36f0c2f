// The folder a first run opens at, standing in for the Windows folder.
#pragma once

#include <QString>

namespace platform
{

class FileSystem;

/// The folder a first run opens at, as a program path. Programs written for drive-letter platforms open at the
/// Windows folder; this platform has none, so the user's pictures folder stands in for it, else the home folder.
[[nodiscard]] QString windowsFolder(const FileSystem &fileSystem);

} // namespace platform
