#pragma once

#include "FileSystem.h"

#include <QString>

namespace platform
{

class SettingsStore;

// The drive letters' owners live with the settings, in section "Drives": one key per letter ("E"), its value the
// volume's identity as "uuid=...;label=..." or, for a volume without a UUID, "mount=...;label=...", each field
// percent-encoded host bytes.

/// The remembered owners of the letters D: to Z:; a value that is no identity is passed over.
[[nodiscard]] DriveMap readDriveMap(const SettingsStore &store, const QString &application);

/// Stores the map; a letter stored before and not in the map now is stored empty, which reads as no owner. Writes
/// only what changed. Throws RuntimeError (PathFileAccess) when the store cannot be written.
void writeDriveMap(SettingsStore &store, const QString &application, const DriveMap &map);

/// The stored text of an identity, and back (nothing for text that is none).
[[nodiscard]] QString identityText(const VolumeIdentity &identity);
[[nodiscard]] std::optional<VolumeIdentity> parseIdentity(const QString &text);

} // namespace platform
