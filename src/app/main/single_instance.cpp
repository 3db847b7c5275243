/*
 * Keeps one running instance per user and carries a later start's command line to it. The
 * constructor puts a lock file and a socket name in the runtime folder, both named with the user
 * id, and TryLock takes that lock. A later start calls HandOver, which connects to the first
 * start's server and writes one length-prefixed record. The first start calls Listen once it holds
 * the lock, and readConnection gathers each connection's bytes until it disconnects, then decodes
 * them with ReadHandOverRecord. HandOverHeaderAcceptable is used both while bytes arrive and on
 * the final decode.
 */
#include "app/main/single_instance.h"

#include "common/folders.h"
#include "common/log.h"
#include "common/paths.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {

QString instanceName()
{
    // The numeric user id gives each user their own lock and socket names.
    return QStringLiteral("Tovex-%1").arg(::getuid());
}

QString instanceFolder(const QString &folder)
{
    // An empty folder means this user's runtime folder. A given folder gets a trailing slash so
    // that names can be appended directly.
    return folder.isEmpty() ? GetRuntimeDir() : WithTrailingSlash(folder);
}

// A hand-over carries a command line, which the system keeps far below this.
constexpr quint32 MaxHandOverText = 1024 * 1024;

} // namespace

QString HandOverText(const QStringList &arguments)
{
    QString text;
    // Index 0 is the program's own name and is skipped; with no parameters the text is empty.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        text += arguments[i] + QLatin1Char(' ');
    qsizetype first = 0, last = text.size();
    // Every character up to and including the blank counts as blank here, so control characters
    // are trimmed too; {"prog", "a", "b"} builds "a b " and returns "a b".
    while (first < last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] <= QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QByteArray HandOverRecord(const QString &text)
{
    // The size written is the byte count of the local 8-bit text, not the QString length; "ab"
    // gives the 8-byte header with size 3, then 'a', 'b', 0: 11 bytes.
    const QByteArray bytes = text.toLocal8Bit();
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << HandOverRecordId << quint32(bytes.size() + 1);
    record.append(bytes);
    record.append('\0');
    return record;
}

bool HandOverHeaderAcceptable(const QByteArray &header)
{
    QDataStream in(header);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 id = 0, size = 0;
    in >> id >> size;
    // A header shorter than 8 bytes leaves the stream status not Ok. A size of 0 is refused
    // because every record holds at least its terminating zero.
    return in.status() == QDataStream::Ok && id == HandOverRecordId && size > 0 && size <= MaxHandOverText + 1;
}

bool ReadHandOverRecord(const QByteArray &bytes, QString &text)
{
    if (bytes.size() < 8)
        return false;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 id = 0, size = 0;
    in >> id >> size;
    // The total must be exactly 8 plus size, so a record that is cut short or has bytes after it
    // is refused; its last byte must be the zero.
    if (!HandOverHeaderAcceptable(bytes.left(8)) || quint64(bytes.size()) != 8 + quint64(size) || bytes.back() != '\0')
        return false;
    // size - 1 drops the terminating zero; the header check guarantees that size is at least 1.
    text = QString::fromLocal8Bit(bytes.mid(8, size - 1));
    return true;
}

TSingleInstance::TSingleInstance(const QString &folder) : m_folder(instanceFolder(folder))
{
    // Without a folder there is no server name and no lock: TryLock then returns true, and
    // HandOver and Listen return false.
    if (m_folder.isEmpty())
        return;
    m_serverName = m_folder + instanceName() + QStringLiteral(".socket");
    m_lock = std::make_unique<QLockFile>(m_folder + instanceName() + QStringLiteral(".lock"));
}

TSingleInstance::~TSingleInstance()
{
    // Closing the server and unlocking let the next start take over at once.
    if (m_server)
        m_server->close();
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

bool TSingleInstance::TryLock()
{
    // Without a private folder there is no lock to share with later starts: this one runs.
    if (!m_lock)
        return true;
    // A timeout of 0 means the call does not wait for the lock to be freed.
    if (m_lock->tryLock(0))
        return true;
    // A lock whose owner no longer runs is removed; any other lock belongs to a running instance.
    return m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

bool TSingleInstance::HandOver(const QString &text, int timeoutMs)
{
    if (m_serverName.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // Connection is retried every 50 ms until the deadline, since the first instance may not be
    // listening yet; each wait is clamped at 0 so that an expired deadline never gives a negative
    // timeout.
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    // An empty text only connects, and that alone makes the running instance emit
    // activationRequested.
    if (!text.isEmpty()) {
        socket.write(HandOverRecord(text));
        // Every byte must be written within the deadline; a record cut short would be refused by
        // the receiver.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime()))))
                return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(0, deadline.remainingTime())));
    // The result is true once connected and written, even when the wait for disconnection ran out.
    return true;
}

bool TSingleInstance::Listen()
{
    if (m_serverName.isEmpty())
        return false;
    // The lock is ours, so a socket file left here belongs to an instance that has ended.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    // Restricts the socket to the user who runs this instance.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        // Each signal drains every pending connection, not just one.
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            readConnection(socket);
    });
    return m_server->listen(m_serverName);
}

void TSingleInstance::readConnection(QLocalSocket *socket)
{
    // Emitted for every connection before any text is read, so a start with no parameters still
    // brings the window forward.
    emit activationRequested();
    struct Received
    {
        QByteArray bytes;
        bool refused = false;
    };
    // Shared by the readyRead and disconnected handlers, so the buffer lives as long as either
    // one.
    auto received = std::make_shared<Received>();
    // Reads no more than a record can hold; a record announcing more than a command line can be is
    // refused before its text is read.
    const auto take = [socket, received] {
        if (received->refused)
            return;
        // Reads no more than a largest record still needs; with the 8 header bytes already held,
        // at most 1 MB + 1 more. Anything beyond that stays unread.
        received->bytes.append(socket->read(8 + qint64(MaxHandOverText) + 1 - received->bytes.size()));
        if (received->bytes.size() >= 8 && !HandOverHeaderAcceptable(received->bytes.left(8))) {
            // The buffer is cleared, so the disconnected handler that runs after abort decodes
            // nothing.
            received->refused = true;
            received->bytes.clear();
            AppLog().WriteError(QStringLiteral("[Application]: A later start's hand-over was refused unread: it is no "
                                               "command line of up to %1 bytes")
                                    .arg(MaxHandOverText));
            socket->abort();
        }
    };
    connect(socket, &QLocalSocket::readyRead, socket, take);
    // Takes any bytes still buffered, then frees the socket with deleteLater because this runs
    // inside one of its signals.
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, received, take] {
        take();
        socket->deleteLater();
        QString text;
        if (ReadHandOverRecord(received->bytes, text))
            emit commandLineReceived(text);
    });
    // Bytes that arrived before the connections were made are read here.
    take();
    if (socket->state() != QLocalSocket::ConnectedState) {
        // Already gone: the disconnected signal came before the connections above.
        emit socket->disconnected();
    }
}
