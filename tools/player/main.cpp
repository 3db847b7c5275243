// The player stub of the executable and screen-saver outputs: finds the book appended to its own
// file, unpacks it into a private temporary folder with the book viewer, and shows it in the
// default browser, served from a loopback-only server of its own (the viewer reads its files by
// fetch, which browsers allow only over http). It ends when the viewer page has been closed for a
// while, and removes the folder.
//
// Own options (besides the screen-saver arguments /s, /c and /p when the file is named *.scr):
//   --no-browser      print the book's address and folder on standard output instead of opening it
//   --idle-exit N     end after N seconds without a request (default 180)
#include "book_tail.h"
#include "http_server.h"
#include "viewer_files.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
// windows.h first: shellapi.h relies on its definitions.
#include <windows.h>

#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
extern char **environ;
#endif

namespace fs = std::filesystem;

namespace {

std::atomic_bool stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

#ifdef _WIN32
std::wstring widen(const std::string &utf8)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}
#endif

void tellUser(const std::string &text, bool error)
{
#ifdef _WIN32
    MessageBoxW(nullptr, widen(text).c_str(), L"Tovex Player", MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
#else
    (error ? std::cerr : std::cout) << text << std::endl;
#endif
}

fs::path ownFile()
{
#ifdef _WIN32
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return fs::path(path);
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

std::string randomHex(int bytes)
{
    std::random_device random;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        const unsigned value = random() & 0xFF;
        text += digits[value >> 4];
        text += digits[value & 0xF];
    }
    return text;
}

// A new folder only this user can read, in the system's temporary folder.
fs::path makePrivateFolder()
{
#ifdef _WIN32
    // The user's own temporary folder is private to the user already.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path folder = fs::temp_directory_path() / ("TovexPlayer-" + randomHex(8));
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
    }
    throw PlayerError("Cannot create a temporary folder for the book.");
#else
    std::string pattern = (fs::temp_directory_path() / "TovexPlayer-XXXXXX").string();
    if (!mkdtemp(pattern.data())) // mode 0700
        throw PlayerError("Cannot create a temporary folder for the book.");
    return fs::path(pattern);
#endif
}

std::string escapeHtml(const std::string &text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool isUtf8(const std::string &text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                return false;
        }
        i += length;
    }
    return true;
}

// The title from the tail, which is in the builder's 8-bit encoding, as UTF-8.
std::string titleText(const std::string &bytes)
{
    if (isUtf8(bytes))
        return bytes;
#ifdef _WIN32
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
#else
    std::string ascii = bytes;
    std::replace_if(
        ascii.begin(), ascii.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '?');
    return ascii;
#endif
}

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

void writeFile(const fs::path &file, const std::string &bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
        throw PlayerError("Cannot write the file " + file.string() + ".");
}

// The viewer around the book: index.html with the title filled in, and its scripts under files/js/.
void writeViewer(const fs::path &folder, const std::string &title)
{
    for (std::size_t i = 0; i < ViewerFileCount; ++i) {
        const ViewerFile &file = ViewerFiles[i];
        std::string bytes(reinterpret_cast<const char *>(file.data), file.size);
        const bool index = std::string(file.path) == "index.html";
        if (index) {
            replaceAll(bytes, "###Title###", escapeHtml(title));
            for (const char *blank : {"###Keywords###", "###Description###", "###HomePage###"})
                replaceAll(bytes, blank, "");
            replaceAll(bytes, "###Generator###", "Tovex Player");
            replaceAll(bytes, "###WMODE###", "window");
            // While the page is open it says so; the player ends some time after it has gone.
            replaceAll(
                bytes, "</body>",
                "<script>setInterval(function () { fetch('.alive', { cache: 'no-store' }).catch(function () {}); "
                "}, 30000);</script>\n</body>");
        }
        writeFile(index ? folder / "index.html" : folder / "files" / fs::path(file.path), bytes);
    }
}

// A page in the player's private folder that forwards to the book's secret address: the browser
// is handed this file, so that the address never stands on a command line other users can read.
fs::path writeForwardingPage(const fs::path &folder, const std::string &url)
{
    const fs::path page = folder / "open.html";
    const std::string escaped = escapeHtml(url);
    writeFile(page, "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                    "<meta http-equiv=\"refresh\" content=\"0;url=" +
                        escaped +
                        "\">"
                        "<title>Tovex Player</title></head>\n<body><a href=\"" +
                        escaped +
                        "\">Open the book</a>"
                        "<script>location.replace(document.querySelector('a').href);</script></body></html>\n");
#ifndef _WIN32
    fs::permissions(page, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
#endif
    return page;
}

void openInBrowser(const fs::path &page)
{
#ifdef _WIN32
    ShellExecuteW(nullptr, L"open", page.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
    // Arguments as a vector: the name never passes through a shell.
    const char *opener = "xdg-open";
    const std::string name = page.string();
    std::vector<char *> argv{const_cast<char *>(opener), const_cast<char *>(name.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener, nullptr, nullptr, argv.data(), environ) != 0)
        throw PlayerError("Cannot start the web browser (xdg-open) to show the book.");
#endif
}

enum class Mode { Show, Settings, Preview };

// The usual screen-saver arguments: /s shows, /p <window> is the preview in the settings dialog,
// /c (or nothing) asks for settings; "-s" and "/c:1234" forms too.
Mode screenSaverMode(const std::vector<std::string> &args)
{
    for (const std::string &arg : args) {
        if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-') || arg[1] == '-')
            continue;
        switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 's':
            return Mode::Show;
        case 'p':
            return Mode::Preview;
        default:
            return Mode::Settings;
        }
    }
    return Mode::Settings;
}

int play(const std::vector<std::string> &args)
{
    bool browser = true;
    int idleSeconds = 180;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-browser")
            browser = false;
        else if (args[i] == "--idle-exit" && i + 1 < args.size())
            idleSeconds = std::max(1, std::atoi(args[++i].c_str()));
    }

    const fs::path self = ownFile();
    std::string extension = self.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".scr") {
        switch (screenSaverMode(args)) {
        case Mode::Preview:
            return 0; // nothing to draw into the small preview
        case Mode::Settings:
            tellUser("This screen saver has no settings.", false);
            return 0;
        case Mode::Show:
            break;
        }
    }

    FileReader file(self);
    const BookTail tail = ReadBookTail(file);
    const fs::path folder = makePrivateFolder();
    int result = 0;
    try {
        writeViewer(folder, titleText(tail.title));
        UnpackStoredZip(file, tail.archiveOffset, tail.archiveSize, folder / "files");
        BookServer server(folder, randomHex(16));
        const std::string url = server.url("index.html");
        if (browser) {
            openInBrowser(writeForwardingPage(folder, url));
        } else {
            std::cout << url << '\n' << folder.string() << std::endl;
        }
        server.run(stopRequested, idleSeconds);
    } catch (const PlayerError &error) {
        tellUser(error.what(), true);
        result = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
#ifndef _WIN32
    // A closed terminal or a quit key ends the player like any other stop: the folder is removed.
    std::signal(SIGHUP, requestStop);
    std::signal(SIGQUIT, requestStop);
    std::signal(SIGCHLD, SIG_IGN); // the browser opener is not waited for
#endif
    try {
        return play(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception &error) {
        tellUser(error.what(), true);
        return 1;
    }
}
