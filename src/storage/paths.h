// Where the program's files live: the read-only program folder and the per-user folders.
#pragma once

#include <QString>

// The program folder (shipped data, read-only), with a trailing "/". Set by SetAppDir at start;
// until then the folder of the running executable.
QString AppDir();
void SetAppDir(const QString &folder);

// The per-user data folder for files the program writes about itself (configuration, log),
// with a trailing "/". Created on first use.
QString UserDataDir();
// The log folder: "Log/" in the per-user data folder.
QString LogDir();
