#include "http_server.h"

#include "book_tail.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#ifdef _WIN32
#define FD_SETSIZE 256
#include <winsock2.h>
#include <ws2tcpip.h>
using Socket = SOCKET;
constexpr Socket NoSocket = INVALID_SOCKET;
static void closeSocket(Socket s) { closesocket(s); }
constexpr int SendFlags = 0;
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using Socket = int;
constexpr Socket NoSocket = -1;
static void closeSocket(Socket s) { ::close(s); }
constexpr int SendFlags = MSG_NOSIGNAL;
#endif

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t MaxRequestHead = 16 * 1024;
constexpr std::size_t MaxConnections = 64;
constexpr auto ConnectionTimeout = std::chrono::seconds(30);

bool sendAll(Socket socket, const char *data, std::size_t size)
{
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 16));
        const auto sent = ::send(socket, data, chunk, SendFlags);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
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

struct BookServer::Connection
{
    Socket socket = NoSocket;
    std::string head;
    Clock::time_point lastActivity;
};

BookServer::BookServer(const fs::path &root, std::string token)
    : m_root(root), m_token(std::move(token))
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
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        closeSocket(listener);
        throw PlayerError("Cannot listen on the loopback address to show the book.");
    }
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

std::string BookServer::url(const std::string &page) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + m_token + "/" + page;
}

fs::path BookServer::requestedFile(const std::string &target, const std::string &token)
{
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
        const int high = i + 2 < path.size() ? hexValue(path[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(path[i + 2]) : -1;
        if (low < 0)
            return {};
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (decoded.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
        return {};

    fs::path file;
    std::size_t start = 0;
    while (start <= decoded.size()) {
        const std::size_t slash = std::min(decoded.find('/', start), decoded.size());
        const std::string part = decoded.substr(start, slash - start);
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
    auto sendHead = [&](const std::string &status, const std::string &type, std::uint64_t length) {
        std::string head = "HTTP/1.1 " + status + "\r\n";
        if (!type.empty())
            head += "Content-Type: " + type + "\r\n";
        head += "Content-Length: " + std::to_string(length)
                + "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n";
        return sendAll(connection.socket, head.data(), head.size());
    };
    auto sendText = [&](const std::string &status) {
        const std::string body = status + "\n";
        if (sendHead(status, "text/plain; charset=utf-8", body.size()) && method != "HEAD")
            sendAll(connection.socket, body.data(), body.size());
    };

    if (method != "GET" && method != "HEAD")
        return sendText("405 Method Not Allowed");
    const fs::path relative = requestedFile(target, m_token);
    if (relative.empty())
        return sendText("404 Not Found");
    // The viewer page's sign of life.
    if (relative == ".alive") {
        sendHead("204 No Content", "", 0);
        return;
    }
    const fs::path file = m_root / relative;
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(file, error)))
        return sendText("404 Not Found");
    std::ifstream in(file, std::ios::binary);
    const std::uint64_t size = fs::file_size(file, error);
    if (!in || error)
        return sendText("404 Not Found");
    if (!sendHead("200 OK", ContentType(file), size) || method == "HEAD")
        return;
    std::vector<char> buffer(1 << 16);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0 && !sendAll(connection.socket, buffer.data(), static_cast<std::size_t>(in.gcount())))
            return;
    }
}

void BookServer::handle(Connection &connection)
{
    const std::string line = connection.head.substr(0, connection.head.find("\r\n"));
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) {
        respond(connection, "", "");
        return;
    }
    respond(connection, line.substr(0, first), line.substr(first + 1, second - first - 1));
}

void BookServer::run(const std::atomic_bool &stop, int idleSeconds)
{
    const Socket listener = static_cast<Socket>(m_listener);
    std::vector<Connection> connections;
    Clock::time_point lastRequest = Clock::now();
    while (!stop && Clock::now() - lastRequest < std::chrono::seconds(idleSeconds)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener, &readable);
        Socket highest = listener;
        for (const Connection &c : connections) {
            FD_SET(c.socket, &readable);
            highest = std::max(highest, c.socket);
        }
        timeval wait{0, 250 * 1000};
        const int ready = ::select(static_cast<int>(highest + 1), &readable, nullptr, nullptr, &wait);
        if (ready <= 0)
            continue;  // timeout, or a signal: look at stop again
        const Clock::time_point now = Clock::now();

        if (FD_ISSET(listener, &readable)) {
            const Socket accepted = ::accept(listener, nullptr, nullptr);
            if (accepted != NoSocket && connections.size() < MaxConnections) {
#ifdef _WIN32
                const DWORD timeout = 10 * 1000;
#else
                const timeval timeout{10, 0};
#endif
                // A reader that stops reading does not hold the server for longer than this.
                ::setsockopt(accepted, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
                connections.push_back({accepted, {}, now});
            } else if (accepted != NoSocket) {
                closeSocket(accepted);
            }
        }
        for (Connection &c : connections) {
            if (!FD_ISSET(c.socket, &readable))
                continue;
            char buffer[4096];
            const auto received = ::recv(c.socket, buffer, sizeof buffer, 0);
            if (received <= 0) {
                c.lastActivity = {};  // closed by the other side
                continue;
            }
            c.head.append(buffer, static_cast<std::size_t>(received));
            c.lastActivity = now;
            if (c.head.find("\r\n\r\n") != std::string::npos || c.head.size() > MaxRequestHead) {
                handle(c);
                lastRequest = Clock::now();
                c.lastActivity = {};  // one request per connection
            }
        }
        const auto finished = std::remove_if(connections.begin(), connections.end(), [&](const Connection &c) {
            if (now - c.lastActivity < ConnectionTimeout)
                return false;
            closeSocket(c.socket);
            return true;
        });
        connections.erase(finished, connections.end());
    }
    for (const Connection &c : connections)
        closeSocket(c.socket);
}

std::string ContentType(const fs::path &file)
{
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<const char *, const char *> types[] = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".xml", "application/xml"}, {".json", "application/json"}, {".txt", "text/plain; charset=utf-8"},
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"}, {".gif", "image/gif"},
        {".svg", "image/svg+xml"}, {".swf", "application/x-shockwave-flash"}, {".mp3", "audio/mpeg"},
        {".mp4", "video/mp4"}, {".flv", "video/x-flv"}, {".pdf", "application/pdf"},
    };
    for (const auto &[ext, type] : types) {
        if (extension == ext)
            return type;
    }
    return "application/octet-stream";
}
