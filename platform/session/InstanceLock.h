// The instance lock: whether another instance runs, and asking it to come forward or to open a folder.
#pragma once

#include <QObject>
#include <QString>

#include <sys/types.h>

class QSocketNotifier;

namespace platform
{

/// Tells whether another instance of the program runs, and lets a refused start ask that instance to come forward.
/// The first instance listens on a local socket in the system's abstract namespace under a name of the user's; the
/// system lets one socket hold a name, needs no file for it and frees it with its process however that ends, so
/// nothing on the disk can dodge the lock or leave it stale.
class InstanceLock : public QObject
{
    Q_OBJECT

public:
    /// name: the lock's name, defaultName() in the program; a test gives each of its runs its own.
    explicit InstanceLock(QString name);
    ~InstanceLock() override;
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    /// The program's lock for the user running it and the folder of the settings file: one instance per user and
    /// settings file, however the folder or the session's runtime folder is spelled.
    [[nodiscard]] static QString defaultName(const QString &settingsFolder);
    /// The lock of a user and a settings folder; every spelling of one folder (links, "..", a trailing slash, a
    /// folder not made yet) gives one name.
    [[nodiscard]] static QString nameFor(uid_t user, const QString &settingsFolder);

    /// True when another running instance holds the lock; otherwise this instance takes it. When the system gives no
    /// socket at all (out of descriptors), nothing can be told and the answer is false.
    [[nodiscard]] bool previousInstanceRunning();

    /// Asks the instance that holds the lock to bring its window forward; without an answer, nothing happens. Never
    /// waits.
    void requestActivation() const;

    /// Hands a folder to the instance that holds the lock, to be opened there as if typed (empty: none), its show
    /// started at once when start is set; that instance then comes forward. Without an answer, nothing happens.
    /// Never waits.
    void handOver(const QString &folder, bool start) const;

    void release();

signals:
    /// A refused start of the same user asked this instance to come forward.
    void activationRequested();
    /// A start of the same user handed this instance a folder (empty: none) and asked for its show or not.
    void folderHandedOver(const QString &folder, bool start);

private:
    void send(const QByteArray &request) const;
    void answerRequests();
    void readRequest(int connection);
    void take(const QByteArray &request);

    QString name;
    int listener = -1;
    QSocketNotifier *requests = nullptr;
};

} // namespace platform
