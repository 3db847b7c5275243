// Importing pictures, SWF movies and videos as pages under the progress dialog.
#pragma once

#include "common/paths.h"
#include "platform/messages.h"

#include <QStringList>

class QWidget;
class TFBProject;
class TMBook;

// Imports files as new pages of book with TImportImageThread under a progress dialog of its own
// (owned by owner's window, when given); the worker sends each page's thumbnail to mainWindow.
// Returns the dialog's modal result, mrOk or mrCancel. Cancel closes the dialog at once and stops the
// worker between files, but the routine returns only when the worker has ended, so the caller never
// uses the book while the worker still changes it. The pages' files go into the work folder work. Call on the
// user-interface thread.
// endNotice, when given, receives what the user is to be told at the end (TImportImageThread::EndNotice).
int RunImportImagesWithProgress(TFBProject *project, TMBook *book, const QStringList &files,
                                const WindowHandle &mainWindow, QWidget *owner = nullptr,
                                const TWorkFolder &work = TWorkFolder(), QString *endNotice = nullptr);
