#include "http_server.h"

#include "book_tail.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#ifdef _WIN32
// Defined before winsock2.h so that an fd_set holds up to 256 sockets.
#define FD_SETSIZE 256
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
static void closeSocket(Socket s)
{
    closesocket(s);
}
constexpr int SendFlags = 0;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
constexpr Socket NoSocket = -1;
static void closeSocket(Socket s)
{
    ::close(s);
}
// With this flag, sending to a closed peer returns an error instead of raising SIGPIPE.
constexpr int SendFlags = MSG_NOSIGNAL;
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A head that grows past this is handled as it stands, without waiting for the blank line.
constexpr std::size_t MaxRequestHead = 16 * 1024;
// Connections served at the same time; when all are taken, the one that has waited longest for
// its request makes room, so that connections that send nothing never shut out the browser.
constexpr std::size_t MaxConnections = 128;
// How long a connection may take to send its request, and to take each part of the answer.
constexpr auto ReadTimeout = std::chrono::seconds(10);
constexpr auto WriteTimeout = std::chrono::seconds(10);
// Largest piece read from a file, and largest piece passed to one send.
constexpr std::size_t SendChunk = 1 << 16;

void setNonBlocking(Socket socket)
{
#ifdef _WIN32
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
#else
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
#endif
}

bool wouldBlock()
{
#ifdef _WIN32
    return WSAGetLastError() == WSAEWOULDBLOCK;
#else
    // EINTR counts as well, so an interrupted call is retried on a later pass.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
#endif
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of one header of a request head ("" when it is not there).
std::string headerValue(const std::string &head, const std::string &name)
{
    const std::string wanted = "\r\n" + lowered(name) + ":";
    const std::string lower = lowered(head);
    const std::size_t at = lower.find(wanted);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + wanted.size();
    // A last header without a CRLF runs to the end of the head.
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    std::string value = head.substr(start, end - start);
    // Spaces and tabs are trimmed on both sides, and an all-blank value becomes empty.
    value.erase(0, value.find_first_not_of(" \t"));
    value.erase(value.find_last_not_of(" \t") + 1);
    return value;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// One accepted socket. head collects the request until its blank line. answering then switches the
// connection to sending pending, followed by the rest of file. opened ranks the connection for
// eviction, and deadline closes it once passed.
struct BookServer::Connection
{
    Socket socket = NoSocket;
    std::string head;
    bool answering = false; // the request is read; the answer is being sent
    std::string pending;    // answer bytes not yet sent
    std::ifstream file;     // the rest of the answer's body
    // Body bytes still to read from file; zero for HEAD and for error answers.
    std::uint64_t fileLeft = 0;
    Clock::time_point opened;
    Clock::time_point deadline;
};

BookServer::BookServer(const fs::path &root, std::string token) : m_root(root), m_token(std::move(token))
{
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        throw PlayerError("Cannot start the network functions of the system.");
#endif
    const Socket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == NoSocket)
        throw PlayerError("Cannot open a network socket to show the book.");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only, with port 0 so the system picks a free port, which getsockname reads back
    // below.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        closeSocket(listener);
        throw PlayerError("Cannot listen on the loopback address to show the book.");
    }
    // Kept as an unsigned integer and cast back to Socket wherever it is used.
    m_listener = static_cast<std::uintptr_t>(listener);
    m_port = ntohs(address.sin_port);
}

BookServer::~BookServer()
{
    closeSocket(static_cast<Socket>(m_listener));
#ifdef _WIN32
    WSACleanup();
#endif
}

// Accepts the Host value with or without this server's ":port". Example: on port 5000,
// "LOCALHOST:5000" passes, but "localhost:5001" does not, and neither does any other name.
bool BookServer::loopbackHost(const std::string &host, std::uint16_t port)
{
    std::string name = lowered(host);
    const std::string suffix = ":" + std::to_string(port);
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
    return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

std::string BookServer::url(const std::string &page) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_token + "/" + page;
}

fs::path BookServer::requestedFile(const std::string &target, const std::string &token)
{
    // The query and fragment are cut off first, and the token must be the first segment. Example:
    // with token abc, "/abc/book/p%20a.html?x" maps to book/p a.html, and "/abc/" alone maps to
    // index.html.
    std::string path = target.substr(0, target.find_first_of("?#"));
    const std::string prefix = "/" + token + "/";
    if (token.empty() || path.compare(0, prefix.size(), prefix) != 0)
        return {};
    path.erase(0, prefix.size());
    if (path.empty())
        path = "index.html";

    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        // A percent sign needs two hex digits after it, so a trailing "%2" or a "%zz" rejects the
        // whole path.
        const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(path[i + 2]) : -1;
        if (low < 0)
            return {};
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked after decoding, so "%5C" or "%00" cannot bring in a backslash, a colon or a NUL.
    if (decoded.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
        return {};

    fs::path file;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        const std::size_t slash = std::min(decoded.find('/', start), decoded.size());
        const std::string part = decoded.substr(start, slash - start);
        // Dot segments are refused rather than resolved, and the empty segments from "//" are
        // skipped.
        if (part == "." || part == "..")
            return {};
        if (!part.empty())
            file /= fs::path(std::u8string(part.begin(), part.end()));
        start = slash + 1;
    }
    return file;
}

void BookServer::respond(Connection &connection, const std::string &method, const std::string &target)
{
    // Every answer carries a length and closes the connection after one request, so the browser
    // knows where the answer ends.
    auto queueHead = [&](const std::string &status, const std::string &type, std::uint64_t length) {
        std::string head = "HTTP/1.1 " + status + "\r\n";
        if (!type.empty())
            head += "Content-Type: " + type + "\r\n";
        head += "Content-Length: " + std::to_string(length) +
                "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
        connection.pending += head;
    };
    auto queueText = [&](const std::string &status) {
        const std::string body = status + "\n";
        queueHead(status, "text/plain; charset=utf-8", body.size());
        // HEAD gets the same head, with the length of the body it would have had, but no body.
        if (method != "HEAD")
            connection.pending += body;
    };

    if (method != "GET" && method != "HEAD")
        return queueText("405 Method Not Allowed");
    // A page of another site that made its name point at the loopback address gets nothing.
    if (!loopbackHost(headerValue(connection.head, "Host"), m_port))
        return queueText("421 Misdirected Request");
    const fs::path relative = requestedFile(target, m_token);
    if (relative.empty())
        return queueText("404 Not Found");
    // The viewer page's sign of life.
    if (relative == ".alive")
        return queueHead("204 No Content", "", 0);
    // No link is followed, at any level below the root.
    fs::path file = m_root;
    std::error_code error;
    // Each prefix of the path is checked with symlink_status, so a link anywhere between the root
    // and the file gives 404.
    for (const fs::path &part : relative) {
        file /= part;
        if (fs::is_symlink(fs::symlink_status(file, error)))
            return queueText("404 Not Found");
    }
    // Only regular files are served; directories and missing files give 404.
    if (!fs::is_regular_file(fs::symlink_status(file, error)))
        return queueText("404 Not Found");
    connection.file.open(file, std::ios::binary);
    const std::uint64_t size = fs::file_size(file, error);
    if (!connection.file || error)
        return queueText("404 Not Found");
    // The type is chosen from the extension. sendSome sends the body later, reading it from
    // connection.file.
    queueHead("200 OK", ContentType(file), size);
    if (method != "HEAD")
        connection.fileLeft = size;
}

void BookServer::handle(Connection &connection)
{
    // The request line has the form "METHOD target VERSION". Without two spaces the method is
    // empty, which respond answers with 405.
    const std::string line = connection.head.substr(0, connection.head.find("\r\n"));
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) {
        respond(connection, "", "");
        return;
    }
    respond(connection, line.substr(0, first), line.substr(first + 1, second - first - 1));
}

// Sends what the connection can take now; false when the answer is complete or the peer is gone.
bool BookServer::sendSome(Connection &connection)
{
    for (;;) {
        // Once the queued head is sent, the next piece of the file is read. A file that yields
        // nothing ends the answer.
        if (connection.pending.empty() && connection.fileLeft > 0) {
            std::string chunk(static_cast<std::size_t>(std::min<std::uint64_t>(connection.fileLeft, SendChunk)), '\0');
            connection.file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (connection.file.gcount() <= 0)
                return false;
            chunk.resize(static_cast<std::size_t>(connection.file.gcount()));
            connection.fileLeft -= chunk.size();
            connection.pending = std::move(chunk);
        }
        if (connection.pending.empty())
            return false;
        const int size = static_cast<int>(std::min<std::size_t>(connection.pending.size(), SendChunk));
        const auto sent = ::send(connection.socket, connection.pending.data(), size, SendFlags);
        // A full send buffer keeps the connection open, and select reports it writable again
        // later.
        if (sent < 0 && wouldBlock())
            return true;
        if (sent <= 0)
            return false;
        connection.pending.erase(0, static_cast<std::size_t>(sent));
        // Each successful send renews the deadline, so a slow download that keeps moving is not
        // cut off.
        connection.deadline = Clock::now() + WriteTimeout;
    }
}

void BookServer::run(const std::atomic_bool &stop, int idleSeconds)
{
    const Socket listener = static_cast<Socket>(m_listener);
    setNonBlocking(listener);
    std::vector<std::unique_ptr<Connection>> connections;
    Clock::time_point lastRequest = Clock::now();
    // Idle time counts from the last request handled, not from the last byte sent.
    while (!stop && Clock::now() - lastRequest < std::chrono::seconds(idleSeconds)) {
        fd_set readable;
        fd_set writable;
        FD_ZERO(&readable);
        FD_ZERO(&writable);
        FD_SET(listener, &readable);
        Socket highest = listener;
        for (const auto &c : connections) {
            // A connection is watched for reading until its request is complete, and from then on
            // only for writing.
            FD_SET(c->socket, c->answering ? &writable : &readable);
            highest = std::max(highest, c->socket);
        }
        // A 250 ms wait makes the loop look at stop and the idle limit regularly.
        timeval wait{0, 250 * 1000};
        const int ready = ::select(static_cast<int>(highest + 1), &readable, &writable, nullptr, &wait);
        if (ready < 0)
            continue; // a signal: look at stop again
        const Clock::time_point now = Clock::now();

        if (ready > 0 && FD_ISSET(listener, &readable)) {
            // The listener is non-blocking, so accept repeats until no connection is waiting.
            for (Socket accepted; (accepted = ::accept(listener, nullptr, nullptr)) != NoSocket;) {
                if (connections.size() >= MaxConnections) {
                    // The connection that has waited longest for its request makes room.
                    const auto oldest =
                        std::min_element(connections.begin(), connections.end(), [](const auto &a, const auto &b) {
                            // Connections still reading sort before answering ones, oldest first.
                            // If the minimum is answering then all of them are, and the new
                            // connection is refused.
                            return !a->answering && (b->answering || a->opened < b->opened);
                        });
                    if ((*oldest)->answering) {
                        closeSocket(accepted);
                        continue;
                    }
                    closeSocket((*oldest)->socket);
                    connections.erase(oldest);
                }
                setNonBlocking(accepted);
                auto connection = std::make_unique<Connection>();
                connection->socket = accepted;
                connection->opened = now;
                connection->deadline = now + ReadTimeout;
                connections.push_back(std::move(connection));
            }
        }
        for (auto &c : connections) {
            bool open = true;
            if (ready > 0 && !c->answering && FD_ISSET(c->socket, &readable)) {
                char buffer[4096];
                const auto received = ::recv(c->socket, buffer, sizeof buffer, 0);
                if (received > 0) {
                    c->head.append(buffer, static_cast<std::size_t>(received));
                    // A head that passes MaxRequestHead without a blank line is answered anyway.
                    if (c->head.find("\r\n\r\n") != std::string::npos || c->head.size() > MaxRequestHead) {
                        handle(*c);
                        lastRequest = Clock::now();
                        c->answering = true; // one request per connection
                        c->deadline = now + WriteTimeout;
                        // Sending starts right away, without waiting for select to report the
                        // socket writable.
                        open = sendSome(*c);
                    }
                } else if (received == 0 || !wouldBlock()) {
                    open = false; // closed by the other side
                }
            } else if (ready > 0 && c->answering && FD_ISSET(c->socket, &writable)) {
                open = sendSome(*c);
            }
            // The deadline is checked on every pass, also for connections with no activity.
            if (!open || now > c->deadline) {
                closeSocket(c->socket);
                // Marked rather than erased here so the loop over connections stays valid; the
                // removal follows below.
                c->socket = NoSocket;
            }
        }
        connections.erase(
            std::remove_if(connections.begin(), connections.end(), [](const auto &c) { return c->socket == NoSocket; }),
            connections.end());
    }
    // Leaving the loop closes every connection still open. The listener stays open until the
    // destructor.
    for (const auto &c : connections)
        closeSocket(c->socket);
}

// Matches the extension without regard to case. Unknown or missing extensions fall back to
// application/octet-stream. Example: "Page.HTML" gives text/html.
std::string ContentType(const fs::path &file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char *, const char *> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".xml", "application/xml"},
        {".json", "application/json"},
        {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".swf", "application/x-shockwave-flash"},
        {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"},
        {".flv", "video/x-flv"},
        {".pdf", "application/pdf"},
    };
    for (const auto &[ext, type] : types) {
        if (extension == ext)
            return type;
    }
    return "application/octet-stream";
}
