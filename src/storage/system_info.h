// What the program learns about the user's folders and the machine it runs on.
#pragma once

#include <QByteArray>
#include <QString>

// The user's shell folder of the given name, compared without regard to case: "Personal" (the
// documents folder), "Desktop", "My Pictures", "My Music", "My Video". Empty for any other name and
// when the platform names no usable folder: a location that is not an absolute path, or that is
// the file-system root, counts as none, so nothing is ever placed at the root by default.
// The documents folder falls back to the home folder (under the same rule).
QString ReadShellFolder(const QString &name);

// ReadShellFolder("Personal") with a trailing "/"; empty when there is none.
QString GetMyDocumentsDir();

// The operating system for the start-up report: its pretty name, kernel and processor
// architecture ("Debian GNU/Linux 12 (bookworm) (linux 6.1.0-18-amd64, x86_64)").
QString GetSystemVersionText();

// Total physical memory in megabytes (from /proc/meminfo); 0 when it cannot be read.
qint64 GetTotalMemoryMB();

// The English name of the system locale's language and the locale's own name of its country
// (empty when the locale names none).
QString GetSystemLanguageName();
QString GetSystemCountryName();

// The value of the first "key : value" line of a /proc information text whose key is key
// (surrounding blanks and tabs dropped); empty when there is no such line.
QString ProcInfoValue(const QByteArray &text, const QByteArray &key);
