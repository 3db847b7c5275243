// The import driver of the windows: a list of files becomes pages of a book, pictures, movies and
// videos together, or one document at a time.
#pragma once

#include "common/paths.h"

#include <QString>
#include <QStringList>

class QWidget;
class TFBProject;
class TMBook;
class TTocXml;

// What ImportFiles returns.
enum TImportFilesResult : int {
    ImportRefused = 0, // more than one file, not all of them media files: nothing imported
    ImportDone = 1,    // the import ran to its end
    ImportStopped = 2, // cancelled or failed
};

// What an import did besides its result.
struct TImportFilesReport
{
    bool quick = false;         // a document's quick import left pages out
    int documentPageCount = 0;  // the page count of the imported document
    int pagesAdded = 0;         // pages the first chapter gained
    bool userCancelled = false; // the user cancelled a dialog or the progress; otherwise a failure
    // The document the import read (the import dialog may choose another than the one given) and
    // the range text its pages were chosen by ("" all); empty unless a document was imported.
    QString document;
    QString range;
    QString token; // what names the files of a document's pages: continuing takes it up
};

// True when the file's extension (with its dot, lower-cased) occurs in the patterns of videos,
// SWF movies or pictures; a file without extension is none.
bool IsMediaFile(const QString &fileName);

// Why file cannot be imported, in words that name it, or "" when it can: a file of no bytes (which
// would become a blank or broken page), or one that is neither a PDF file, an office document nor
// a media file. UI texts; UI thread only.
QString ImportFileProblem(const QString &fileName);

// Imports files into book under progress dialogs over owner, which also receives the page
// thumbnails (CM_ADD_PAGE_THUMB); a document's outline goes into the table of contents toc. When every file is a media
// file they are imported together, each as one page; otherwise a single document is imported with pageRange (empty: the
// import dialog asks); several files that are not all media files are refused with a message. A range text that names
// no pages is said in a message and ends the import with ImportStopped. The pages' files go into the work folder work.
// Returns when the import has ended and nothing changes the book any more. continuing is the token
// of a document import this one goes on with (the rest of a quick import), empty for a new import.
// UI thread only.
int ImportFiles(const QStringList &files, TFBProject &project, TMBook &book, TTocXml *toc, QWidget *owner,
                const QString &pageRange, TImportFilesReport *report = nullptr, const TWorkFolder &work = TWorkFolder(),
                const QString &continuing = QString());
