#pragma once

#include <QLockFile>
#include <QString>

namespace platform
{

/// Tells whether another instance of the program runs, by a lock file that the first instance holds. A lock left
/// by an instance that was killed is stale and taken over.
class InstanceLock
{
public:
    explicit InstanceLock(const QString &lockFilePath);

    /// The lock file in the user's runtime folder.
    [[nodiscard]] static QString defaultPath();

    /// True when another running instance holds the lock; otherwise this instance takes it.
    [[nodiscard]] bool previousInstanceRunning();
    void release();

private:
    QLockFile lock;
};

} // namespace platform
