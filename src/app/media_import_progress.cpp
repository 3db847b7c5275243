/*
 * Runs the image import worker on its own thread while a modal progress dialog waits for it, then
 * hands back the worker's end notice and the dialog's result. The dialog is parented to the
 * owner's top-level window.
 */
#include "app/media_import_progress.h"

#include "app/process_form.h"
#include "engine/import/media_import.h"

#include <QWidget>

int RunImportImagesWithProgress(TFBProject *project, TMBook *book, const QStringList &files,
                                const WindowHandle &mainWindow, QWidget *owner, const TWorkFolder &work,
                                QString *endNotice)
{
    TProcessForm dialog(owner ? owner->window() : nullptr);
    TImportImageThread worker(dialog.Handle(), mainWindow, files, project, book, work);
    worker.start();
    const int result = dialog.ShowModalForWorker(&worker);
    if (endNotice)
        *endNotice = worker.EndNotice();
    return result;
}
