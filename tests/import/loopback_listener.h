// A web server on a loopback port that answers every request with 404 and remembers its first
// line: whoever reaches it shows up in requests().
#pragma once

#include <QByteArray>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

// Each accepted connection is read once, answered, closed and recorded before the next accept.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        // sin_port stays zero, so bind takes a free port chosen by the kernel, which getsockname
        // then reads back.
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Any failing step returns with m_port 0 and no thread started, so the destructor only
        // closes the socket.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(m_socket, 16) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackListener()
    {
        // serve looks at m_stop after every poll of at most 50 ms. A client being read can hold up
        // the join for up to 2 more seconds.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        // Closed only after the join, so serve never polls a closed descriptor.
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // 0 when no port could be had.
    int port() const { return m_port; }
    QStringList requests() const
    {
        // serve appends from its own thread, so a copy is taken under the lock.
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting{m_socket, POLLIN, 0};
            // The timeout keeps accept from blocking, so the loop keeps rechecking m_stop.
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                continue;
            pollfd reading{client, POLLIN, 0};
            QByteArray request(2048, '\0');
            // One recv of at most 2048 bytes after waiting up to 2 seconds. A silent client
            // records an empty line.
            const ssize_t got = ::poll(&reading, 1, 2000) > 0 ? ::recv(client, request.data(), request.size(), 0) : 0;
            request.truncate(got > 0 ? got : 0);
            const QByteArray answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            // MSG_NOSIGNAL keeps a peer that has already gone from raising SIGPIPE.
            [[maybe_unused]] const ssize_t sent =
                ::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            ::close(client);
            const std::lock_guard lock(m_mutex);
            // Keeps the bytes before the first '\r'.
            m_requests << QString::fromLatin1(request.left(request.indexOf('\r')));
        }
    }

    int m_socket = -1;
    int m_port = 0;
    // Atomic because the destructor writes it while serve reads it.
    std::atomic_bool m_stop{false};
    // Mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_requests;
    std::thread m_thread;
};
