// A small static file server for the unpacked book: bound to the loopback address only, on a port
// the system picks, serving the files of one folder below a secret first path segment, so that
// neither other machines nor pages of other sites can read the book.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

class BookServer
{
public:
    // Starts listening on 127.0.0.1; throws PlayerError when it cannot.
    BookServer(const std::filesystem::path &root, std::string token);
    ~BookServer();
    BookServer(const BookServer &) = delete;
    BookServer &operator=(const BookServer &) = delete;

    // http://127.0.0.1:<port>/<token>/ + page
    std::string url(const std::string &page) const;

    // Serves requests until stop is set or no request has come for idleSeconds (the viewer page asks
    // for ".alive" now and then while it is open). Connections are served side by side: one that
    // sends its request or takes its answer slowly holds up no other, and is closed when it stalls
    // for ten seconds.
    void run(const std::atomic_bool &stop, int idleSeconds);

    // Whether a request's Host header names this machine's loopback address (with or without the
    // port): requests for any other name come from pages of other sites and are refused.
    static bool loopbackHost(const std::string &host, std::uint16_t port);

    // The file a request path stands for, relative to root; empty when the path lies outside the
    // token's folder or names nothing the server may give out (a ".." or "." part, a drive, a
    // backslash, a NUL). Percent escapes are decoded and a query is dropped.
    static std::filesystem::path requestedFile(const std::string &target, const std::string &token);

private:
    struct Connection;
    void handle(Connection &connection);
    void respond(Connection &connection, const std::string &method, const std::string &target);
    bool sendSome(Connection &connection);

    std::filesystem::path m_root;
    std::string m_token;
    std::uintptr_t m_listener;
    std::uint16_t m_port = 0;
};

// The content type of a served file, by its extension.
std::string ContentType(const std::filesystem::path &file);
