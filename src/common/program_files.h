// Reading INI files and the program's version, and writing the CD start files beside an executable.
#pragma once

#include <QString>

// value := default; when the file exists, value := the text of key in section (both matched
// without regard to letter case, surrounding blanks and one pair of enclosing quotes dropped),
// default when absent.
void ReadIniString(const QString &file, const QString &section, const QString &key, QString &value,
                   const QString &defaultValue);

// The version of the file: "major.minor.release" with threeParts, else "major.minor.release.build".
// Only this program's own executables carry a version (the one they were built with); any other
// file, or one that does not exist, gives an empty text.
QString GetFileVersionText(const QString &file, bool threeParts);

// Writes folder + "ico.ico" (a copy of iconFile, or the program's icon when iconFile does not
// exist) and folder + "autorun.inf" naming the executable's file name. A failing icon does not
// stop autorun.inf; throws TovexError when autorun.inf cannot be written. folder ends with "/".
void CreateAutorunFiles(const QString &folder, const QString &executable, const QString &iconFile);

// Saves the icon of an executable as an icon file: our programs keep theirs beside them as
// "Ico.ico" (in their folder or the program folder). True when the icon file was written.
bool ExtractIconToFile(const QString &executable, const QString &iconFile);
