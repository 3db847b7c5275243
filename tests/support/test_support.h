// Helpers shared by the tests: files, fixture data and an isolated environment.
#pragma once

#include <QByteArray>
#include <QString>

// Path of a file under tests/data/.
QString testDataPath(const QString &name);
QByteArray readFileBytes(const QString &path);
void writeFileBytes(const QString &path, const QByteArray &bytes);
// Points the per-user folders (XDG data, config, cache, runtime) and TMPDIR at a fresh temporary folder, so
// tests never touch the real user's files. Called by the test mains before Qt starts.
void isolateUserFolders();
