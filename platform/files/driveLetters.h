// Drive letters: which volume owns which letter, and the assignment of letters to the volumes mounted now.
#pragma once

#include "mountTable.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QString>

namespace platform
{

/// A drive letter and the host folder it stands for, with the identity of its volume where the system gives one.
struct Drive {
    QChar letter;
    QByteArray mountPoint;
    QString volumeName;
    QString uuid{};
    QString label{};
};

/// What makes a volume the same one on another day: its file-system UUID (with its label) where it has one, else the
/// folder it is mounted on.
struct VolumeIdentity {
    QString uuid;
    QString label;
    /// Only for a volume without a UUID.
    QByteArray mountPoint;

    friend bool operator==(const VolumeIdentity &, const VolumeIdentity &) = default;
};

/// The letters D: to Z: and the volumes that own them, remembered between runs.
using DriveMap = QMap<QChar, VolumeIdentity>;

/// The drives for the volumes mounted now: C: for root, then a letter for each volume, in mount-point order:
/// a volume already in current (same place, same identity) keeps its letter, so a card put in later moves no
/// other; else a volume remembered takes its letter back; else the first letter from D: that neither a mounted
/// nor a remembered volume owns. Only when every letter is owned does a new volume take the first letter whose
/// remembered owner is not mounted. Volumes beyond Z: are left out.
[[nodiscard]] QList<Drive> assignLetters(
    QList<Volume> volumes, const QList<Drive> &current, const DriveMap &remembered, const QByteArray &root = "/");

/// The identity a drive's volume is remembered by.
[[nodiscard]] VolumeIdentity identity(const Drive &drive);

} // namespace platform
