// The mount table as the drive letters need it: the user volumes mounted now, with their UUIDs and labels.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform
{

/// A volume mounted now: where, and its file-system UUID and label (empty where the system gives none).
struct Volume {
    QByteArray mountPoint;
    QString uuid;
    QString label;
};

/// Where the system tells what is mounted. The defaults are the machine's own; tests point them at files of theirs.
struct MountSources {
    /// The host folder drive C: stands for.
    QByteArray root = "/";
    /// A volume mounted on one of these folders or inside one gets a letter.
    QList<QByteArray> volumeFolders{"/media", "/run/media", "/mnt"};
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    /// Folders of links named by UUID and by label (udev's escapes) to the volumes' devices.
    QString byUuid = QStringLiteral("/dev/disk/by-uuid");
    QString byLabel = QStringLiteral("/dev/disk/by-label");
};

/// The user volumes mounted now, in mount-point order, by the mount table (the last mount on a folder is the one
/// seen) and the links by UUID and label.
[[nodiscard]] QList<Volume> mountedVolumes(const MountSources &sources = {});

} // namespace platform
