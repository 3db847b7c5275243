// The folder-choosing dialog.
#pragma once

#include <QString>

class QWidget;

// Shows a modal folder dialog titled title over parent (the program's main window when none), with
// only folders selectable. It starts in folder when that exists, else in root when given; a folder
// that does not exist is cleared first. On OK folder := the chosen folder and the result is true;
// on Cancel folder keeps its (possibly cleared) value and the result is false. UI thread only.
bool BrowseForFolder(const QString &title, const QString &root, QString &folder, QWidget *parent = nullptr);
