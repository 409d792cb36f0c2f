// The assignment of drive letters to the volumes mounted now, in three steps: kept, given back, first free.
#include "driveLetters.h"

#include "hostNames.h"

#include <algorithm>
#include <optional>

namespace platform
{

namespace
{

bool owns(const VolumeIdentity &owner, const Volume &volume)
{
    if (!owner.uuid.isEmpty())
        return owner.uuid == volume.uuid;
    return volume.uuid.isEmpty() && !owner.mountPoint.isEmpty() && owner.mountPoint == volume.mountPoint;
}

VolumeIdentity identityOf(const Volume &volume)
{
    if (!volume.uuid.isEmpty())
        return {volume.uuid, volume.label, {}};
    return {{}, volume.label, volume.mountPoint};
}

// The drives given out so far.
class Assignment
{
public:
    explicit Assignment(const QByteArray &root)
        : drives{{u'C', root, QStringLiteral("/"), {}, {}}}
    {
    }

    [[nodiscard]] bool taken(QChar letter) const
    {
        return std::any_of(drives.begin(), drives.end(), [&](const Drive &d) {
            return d.letter == letter;
        });
    }

    void place(const Volume &volume, QChar letter)
    {
        const QByteArray &point = volume.mountPoint;
        drives.append(
            {letter, point, decodeHostFileName(point.mid(point.lastIndexOf('/') + 1)), volume.uuid, volume.label});
    }

    // The first letter from D: not given out yet that free allows.
    template <typename Free> [[nodiscard]] std::optional<QChar> firstLetter(Free &&free) const
    {
        for (char16_t letter = u'D'; letter <= u'Z'; ++letter) {
            if (!taken(QChar(letter)) && free(QChar(letter)))
                return QChar(letter);
        }
        return std::nullopt;
    }

    QList<Drive> drives;
};

// A volume shown now at the same place keeps its letter; returns the volumes left.
QList<Volume> keepCurrentLetters(const QList<Volume> &volumes, const QList<Drive> &current, Assignment &assignment)
{
    QList<Volume> unplaced;
    for (const Volume &volume : volumes) {
        const auto same = std::find_if(current.begin(), current.end(), [&](const Drive &d) {
            return d.letter != u'C' && d.mountPoint == volume.mountPoint && owns(identity(d), volume);
        });
        if (same != current.end() && !assignment.taken(same->letter))
            assignment.place(volume, same->letter);
        else
            unplaced.append(volume);
    }
    return unplaced;
}

// A remembered volume takes its letter back; returns the volumes left, the ones never seen.
QList<Volume> giveRememberedLettersBack(
    const QList<Volume> &volumes, const DriveMap &remembered, Assignment &assignment)
{
    QList<Volume> fresh;
    for (const Volume &volume : volumes) {
        std::optional<QChar> back;
        for (auto it = remembered.begin(); it != remembered.end(); ++it) {
            if (it.key() <= u'C' || it.key() > u'Z' || assignment.taken(it.key()) || !owns(it.value(), volume))
                continue;
            if (!back || (it.value().label == volume.label && remembered.value(*back).label != volume.label))
                back = it.key(); // among clones of one volume, the one of the same label
        }
        if (back)
            assignment.place(volume, *back);
        else
            fresh.append(volume);
    }
    return fresh;
}

// A new volume takes the first letter no volume owns, or failing that one whose owner is not here.
void giveFreeLetters(const QList<Volume> &fresh, const DriveMap &remembered, Assignment &assignment)
{
    for (const Volume &volume : fresh) {
        std::optional<QChar> letter = assignment.firstLetter([&](QChar l) {
            return !remembered.contains(l);
        });
        if (!letter) // every letter has an owner: one that is not here gives way
            letter = assignment.firstLetter([](QChar) {
                return true;
            });
        if (!letter)
            break;
        assignment.place(volume, *letter);
    }
}

} // namespace

QList<Drive> assignLetters(
    QList<Volume> volumes, const QList<Drive> &current, const DriveMap &remembered, const QByteArray &root)
{
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        return a.mountPoint < b.mountPoint;
    });
    Assignment assignment(root);
    const QList<Volume> unplaced = keepCurrentLetters(volumes, current, assignment);
    giveFreeLetters(giveRememberedLettersBack(unplaced, remembered, assignment), remembered, assignment);
    std::sort(assignment.drives.begin(), assignment.drives.end(), [](const Drive &a, const Drive &b) {
        return a.letter < b.letter;
    });
    return assignment.drives;
}

VolumeIdentity identity(const Drive &drive)
{
    return identityOf({drive.mountPoint, drive.uuid, drive.label});
}

} // namespace platform
