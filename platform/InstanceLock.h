#pragma once

#include <QString>

namespace platform
{

/// Tells whether another instance of the program runs, by a lock on a file that the first instance holds. The
/// system drops the lock with its process, however that ends, so an instance that was killed never refuses the next.
class InstanceLock
{
public:
    explicit InstanceLock(QString lockFilePath);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    /// The lock file in the user's runtime folder.
    [[nodiscard]] static QString defaultPath();

    /// True when another running instance holds the lock; otherwise this instance takes it. When the lock file
    /// cannot be opened at all, nothing can be told and the answer is false.
    [[nodiscard]] bool previousInstanceRunning();
    void release();

private:
    QString path;
    int descriptor = -1;
};

} // namespace platform
