// One running instance of the program per user: a lock file that a crashed instance does not
// leave blocking, and a local server through which a second start hands its command line over.
#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

// The number that marks a hand-over record.
inline constexpr quint32 HandOverRecordId = 1688;

// The text a second start hands over: its parameters (arguments after the program's own name),
// each followed by one blank, with blanks and control characters trimmed from both ends. A
// parameter holding blanks cannot be told apart from several.
QString HandOverText(const QStringList &arguments);

// The record sent for text: the id (1688), the byte count of the text plus its terminating zero,
// then the text in the local 8-bit encoding and a zero byte; numbers are 32-bit little-endian.
QByteArray HandOverRecord(const QString &text);
// Whether the first 8 bytes of a record announce one: the id, and a length a command line can
// have (up to 1 MB).
bool HandOverHeaderAcceptable(const QByteArray &header);
// The text of a complete record; false (text untouched) when bytes hold no complete record.
bool ReadHandOverRecord(const QByteArray &bytes, QString &text);

// The instance's lock and server. Created by the program entry before anything else; lives until
// the message loop has ended. User-interface thread only.
class TSingleInstance : public QObject
{
    Q_OBJECT
public:
    // folder: where the lock and the server's socket go (this user's runtime folder by default);
    // both names hold the user id. Without such a folder there is no lock: every start runs as
    // the first, and Listen fails.
    explicit TSingleInstance(const QString &folder = QString());
    ~TSingleInstance() override;

    // True when no other instance of this user runs: this one then holds the lock. A lock left by
    // an instance that has ended (crashed or killed) is taken over. Needs no application object.
    bool TryLock();

    // Second start: asks the running instance to come to the front and, when text is not empty,
    // hands text over. Waits for the running instance's server at most timeoutMs (it may still be
    // starting). Needs no application object. False when nothing could be delivered.
    bool HandOver(const QString &text, int timeoutMs = 3000);

    // First start, once the application object exists: listens for later starts. False when the
    // server cannot listen (later starts then cannot reach this one; the program still runs).
    bool Listen();

    QString serverName() const { return m_serverName; }

signals:
    // A later start connected: the window is to be restored and brought to the front.
    void activationRequested();
    // A later start handed its command line over.
    void commandLineReceived(const QString &text);

private:
    void readConnection(class QLocalSocket *socket);

    QString m_folder;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
