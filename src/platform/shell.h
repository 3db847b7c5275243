// Showing files in the file manager and addresses in the web browser.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// Opens url (a web or mail address, a file) with the program the desktop chooses for it, through
// xdg-open started as a program of its own that inherits nothing of this one but standard input,
// output and error. Which addresses may be opened is the caller's to decide. True when it started.
bool OpenWithDesktop(const QUrl &url);

// Shows path in the file manager: with select, its folder with the item selected (through the
// desktop's file-manager service where there is one, else the folder is opened); otherwise the
// path itself. Never fails towards the caller.
void OpenInExplorer(const QString &path, bool select);

// The default web browser's program: the absolute path of the program its desktop entry starts,
// empty when there is no default browser or its program cannot be found.
QString GetDefaultBrowserPath();
// The program of a desktop entry's Exec line (quoted or not), without its arguments; empty when
// the line names none.
QString BrowserPathFromExec(const QString &exec);

// The address handed to a browser as its single argument: web addresses as they are, anything
// without a scheme as a file:// address of the absolute path, so no text can pose as an option.
QString BrowserArgument(const QString &url);

// Opens url in the default browser (started with the address as its only argument, no shell), or
// with the desktop (OpenWithDesktop) when no browser program is found. True when it started.
bool OpenUrlInBrowser(const QString &url);

// A mail address (mailto:) as it may be handed to a mail program: its recipients and only the
// parameters a mail carries (to, cc, bcc, subject, body). The others go, attach= above all, which
// some mail programs take as a local file to attach. Any other address is returned as it is.
QUrl MailAddressToOpen(const QUrl &url);
