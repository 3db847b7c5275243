#include "app/main/single_instance.h"

#include "common/folders.h"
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
    return QStringLiteral("Tovex-%1").arg(::getuid());
}

QString instanceFolder(const QString &folder)
{
    return folder.isEmpty() ? GetTempDir() : WithTrailingSlash(folder);
}

} // namespace

QString HandOverText(const QStringList &arguments)
{
    QString text;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        text += arguments[i] + QLatin1Char(' ');
    qsizetype first = 0, last = text.size();
    while (first < last && text[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] <= QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

QByteArray HandOverRecord(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << HandOverRecordId << quint32(bytes.size() + 1);
    record.append(bytes);
    record.append('\0');
    return record;
}

bool ReadHandOverRecord(const QByteArray &bytes, QString &text)
{
    if (bytes.size() < 8)
        return false;
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 id = 0, size = 0;
    in >> id >> size;
    if (id != HandOverRecordId || size == 0 || quint64(bytes.size()) != 8 + quint64(size) || bytes.back() != '\0')
        return false;
    text = QString::fromLocal8Bit(bytes.mid(8, size - 1));
    return true;
}

TSingleInstance::TSingleInstance(const QString &folder)
    : m_serverName(instanceFolder(folder) + instanceName() + QStringLiteral(".socket")),
      m_lock(instanceFolder(folder) + instanceName() + QStringLiteral(".lock"))
{
}

TSingleInstance::~TSingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock.isLocked())
        m_lock.unlock();
}

bool TSingleInstance::TryLock()
{
    if (m_lock.tryLock(0))
        return true;
    // A lock whose owner no longer runs is removed; any other lock belongs to a running instance.
    return m_lock.removeStaleLockFile() && m_lock.tryLock(0);
}

bool TSingleInstance::HandOver(const QString &text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(0, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    if (!text.isEmpty()) {
        socket.write(HandOverRecord(text));
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(int(qMax<qint64>(0, deadline.remainingTime()))))
                return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(0, deadline.remainingTime())));
    return true;
}

bool TSingleInstance::Listen()
{
    // The lock is ours, so a socket file left here belongs to an instance that has ended.
    QLocalServer::removeServer(m_serverName);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            readConnection(socket);
    });
    return m_server->listen(m_serverName);
}

void TSingleInstance::readConnection(QLocalSocket *socket)
{
    emit activationRequested();
    auto buffer = std::make_shared<QByteArray>();
    const auto take = [socket, buffer] { buffer->append(socket->readAll()); };
    connect(socket, &QLocalSocket::readyRead, socket, take);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer, take] {
        take();
        socket->deleteLater();
        QString text;
        if (ReadHandOverRecord(*buffer, text))
            emit commandLineReceived(text);
    });
    take();
    if (socket->state() != QLocalSocket::ConnectedState) {
        // Already gone: the disconnected signal came before the connections above.
        emit socket->disconnected();
    }
}
