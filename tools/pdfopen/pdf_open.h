// Opening a PDF file in our tools on libpoppler, with the password given on the command line or,
// for "-", on the first line of standard input (so that it stays out of the process list).
#pragma once

#include <poppler-qt6.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace pdfopen {

// The password an argument names: the argument itself, or the first input line for "-".
QByteArray PasswordArgument(const QString &argument);

// The unlocked document; null with error set when it cannot be opened or needs another password.
std::unique_ptr<Poppler::Document> OpenDocument(const QString &file, const QByteArray &password, QString &error);

// Writes "tool: message" to standard error and returns code (for main's return).
int Fail(const char *tool, int code, const QString &message);

} // namespace pdfopen
