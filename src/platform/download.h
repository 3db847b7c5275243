// Downloading a web address into a file, synchronously on the calling thread.
#pragma once

#include <QString>

#include <atomic>
#include <functional>

// Called on the downloading thread as data arrives: bytes done, total (0 when the server does not
// tell), the HTTP status code and text (0 and empty before the headers), and a flag the handler
// sets to cancel the download.
using DownloadProgress =
    std::function<void(qint64 done, qint64 total, int status, const QString &statusText, bool &cancel)>;

// Why a download failed.
struct DownloadFailure
{
    QString message;         // what happened, as logged ("Connection refused")
    bool connection = false; // the server could not be reached or went quiet: the connection may be at fault
    bool late = false;       // the download was still under way at its deadline
};

// Downloads url into file, written under a temporary name and renamed into place only when the
// whole download succeeded, so a failed or cancelled download leaves no partial file (and an
// existing file untouched). Blocks until done; may run on any thread with or without an event
// loop. Never throws: returns false on failure, with failure (when given) saying why and, with
// logErrors, writes the error's message, CR LF and "Please check the validity of URL and try
// again." as one log line. timeoutMs ends a download during which nothing arrives for that long;
// deadlineMs, when above 0, ends one that has not finished in that time however the server drips
// its answer. cancel, when given, is a request any thread may set: the download then ends within a
// moment, also while the server sends nothing. maxBytes, when above 0, is the most the answer may
// hold: a larger one (announced or sent) is read no further and fails, and that is always logged,
// since no working server sends it.
bool DownloadFile(const QString &url, const QString &file, bool logErrors, const DownloadProgress &progress = {},
                  int timeoutMs = 30000, const std::atomic_bool *cancel = nullptr, qint64 maxBytes = 0,
                  int deadlineMs = 0, DownloadFailure *failure = nullptr);
