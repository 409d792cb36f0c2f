// The drive letters' owners as kept with the settings, between runs.
#pragma once

#include "platform/files/FileSystem.h"

#include <QString>

namespace platform
{

class SettingsStore;
struct IniSection;

// The drive letters' owners live with the settings, in section "Drives": one key per letter ("E"), its value the
// volume's identity as "uuid=...;label=..." or, for a volume without a UUID, "mount=...;label=...", each field
// percent-encoded host bytes.

/// The remembered owners of the letters D: to Z:; a value that is no identity is passed over.
[[nodiscard]] DriveMap readDriveMap(const SettingsStore &store, const QString &application);

/// What storing the map changes: the letters whose stored text differs, a letter stored before and not in the map
/// now stored empty, which reads as no owner. For a write of its own or alongside other keys in one save.
[[nodiscard]] IniSection driveMapChanges(const SettingsStore &store, const QString &application, const DriveMap &map);

/// Stores the map's changes. Throws RuntimeError (PathFileAccess) when the store cannot be written.
void writeDriveMap(SettingsStore &store, const QString &application, const DriveMap &map);

/// The stored text of an identity, and back (nothing for text that is none).
[[nodiscard]] QString identityText(const VolumeIdentity &identity);
[[nodiscard]] std::optional<VolumeIdentity> parseIdentity(const QString &text);

} // namespace platform
