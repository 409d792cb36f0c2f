// One running instance per user and settings folder, held as a name in the abstract socket namespace; the
// requests of later starts (come forward, open a folder) are read from it.
#include "InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform
{

namespace
{

// The socket address of a name in the abstract namespace: a leading NUL, then the name's bytes (no NUL at the end).
struct Address {
    sockaddr_un address{};
    socklen_t size = 0;
};

Address addressOf(const QString &name)
{
    Address a;
    a.address.sun_family = AF_UNIX;
    QByteArray bytes = QFile::encodeName(name);
    // A name too long for the address (a deep test folder) stands as its digest.
    constexpr qsizetype room = sizeof a.address.sun_path - 1;
    if (bytes.size() > room)
        bytes = "ZelViredIdo-" + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    std::memcpy(a.address.sun_path + 1, bytes.constData(), size_t(bytes.size()));
    a.size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(bytes.size()));
    return a;
}

// The folder's path with its links and its "." and ".." resolved as far as it exists, the rest cleaned: every
// spelling of one folder gives one path, whether the folder has been made yet or not.
QString canonicalFolder(const QString &folder)
{
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    QString rest;
    for (;;) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return QDir::cleanPath(canonical + rest);
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0)
            return QDir::cleanPath(existing + rest);
        rest.prepend(existing.sliced(slash));
        existing.truncate(slash);
    }
}

// A request is "open" or "start", a line break, then the folder's bytes; a connection that sends nothing asks only
// for the window to come forward. Anything longer than a path can be is dropped.
const QByteArray openRequest = QByteArrayLiteral("open\n");
const QByteArray startRequest = QByteArrayLiteral("start\n");
constexpr qsizetype requestLimit = 8192;

} // namespace

InstanceLock::InstanceLock(QString lockName)
    : name(std::move(lockName))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

QString InstanceLock::defaultName(const QString &settingsFolder)
{
    return nameFor(::getuid(), settingsFolder);
}

QString InstanceLock::nameFor(uid_t user, const QString &settingsFolder)
{
    // Per user, not per session or display: every login of a user shares one settings file. The folder is named as
    // the file system knows it, never as an environment variable spells it, and it keeps apart the runs that were
    // given a settings folder of their own (a test's).
    return QStringLiteral("ZelViredIdo-%1-%2").arg(user).arg(canonicalFolder(settingsFolder));
}

bool InstanceLock::previousInstanceRunning()
{
    if (listener >= 0)
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    const Address a = addressOf(name);
    // Taking the name is the lock: of two starts at the same moment the system lets exactly one bind it.
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&a.address), a.size) != 0) {
        const bool heldElsewhere = errno == EADDRINUSE;
        ::close(socket);
        return heldElsewhere;
    }
    // The name is held from here on; a socket that cannot listen only cannot be asked to come forward.
    if (::listen(socket, 8) == 0) {
        requests = new QSocketNotifier(socket, QSocketNotifier::Read, this);
        connect(requests, &QSocketNotifier::activated, this, &InstanceLock::answerRequests);
    }
    listener = socket;
    return false;
}

void InstanceLock::requestActivation() const
{
    send({});
}

void InstanceLock::handOver(const QString &folder, bool start) const
{
    send((start ? startRequest : openRequest) + QFile::encodeName(folder));
}

void InstanceLock::send(const QByteArray &request) const
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return;
    const Address a = addressOf(name);
    // The connection and what is written on it wait in the holder's queue even once this end is closed; a request
    // this short fits the socket's buffer, so the write never waits either.
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&a.address), a.size) == 0 && !request.isEmpty())
        (void)::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    ::close(socket);
}

void InstanceLock::answerRequests()
{
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors, the request would be announced again at once, for ever: stop answering instead.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                requests->setEnabled(false);
            break;
        }
        // Anyone may connect to a name in the abstract namespace; only the user's own starts may call us forward.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid())
            readRequest(connection);
        else
            ::close(connection);
    }
}

// Reads a connection until its writer has closed it, then takes what it sent.
void InstanceLock::readRequest(int connection)
{
    auto *reader = new QSocketNotifier(connection, QSocketNotifier::Read, this);
    auto request = std::make_shared<QByteArray>();
    connect(reader, &QSocketNotifier::activated, this, [this, reader, request, connection] {
        char buffer[1024];
        ssize_t got = 0;
        do {
            got = ::read(connection, buffer, sizeof buffer);
            if (got > 0)
                request->append(buffer, got);
        } while ((got > 0 && request->size() <= requestLimit) || (got < 0 && errno == EINTR));
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // the rest is still on its way
        // Not deleted here: this runs inside the notifier's own event.
        reader->setEnabled(false);
        reader->deleteLater();
        ::close(connection);
        if (got == 0) // the end of the request; an error or an overlong one is dropped
            take(*request);
    });
}

void InstanceLock::take(const QByteArray &request)
{
    if (request.startsWith(openRequest))
        emit folderHandedOver(QFile::decodeName(request.mid(openRequest.size())), false);
    else if (request.startsWith(startRequest))
        emit folderHandedOver(QFile::decodeName(request.mid(startRequest.size())), true);
    else
        emit activationRequested();
}

void InstanceLock::release()
{
    // Requests still being read go unanswered.
    for (QSocketNotifier *reader : findChildren<QSocketNotifier *>(Qt::FindDirectChildrenOnly)) {
        if (reader != requests && reader->isEnabled()) {
            ::close(int(reader->socket()));
            delete reader;
        }
    }
    delete requests;
    requests = nullptr;
    if (listener >= 0)
        ::close(listener);
    listener = -1;
}

} // namespace platform
