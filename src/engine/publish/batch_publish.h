// Batch publishing: source files imported into fresh books in a work folder of their own, and
// each book published, or every source merged into one book.
#pragma once

#include "common/paths.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TFBProject;
class TMBook;
class TTocXml;

// The settings every book of a batch starts from: the values the user last accepted in the
// settings dialog (held by the caller, not owned, read while the batch runs), or the defaults of a
// new project where a pointer is null.
struct TPublishSettings
{
    const TFBProject *project = nullptr;
    const TMBook *book = nullptr;
};

// A fresh book and its settings for a batch: the defaults of a new project with the accepted
// settings over them. The book keeps its own uid and version and starts with one empty chapter.
void MakeBatchBook(const TPublishSettings &settings, std::unique_ptr<TFBProject> &project,
                   std::unique_ptr<TMBook> &book);

// One source file of a batch and the pages of it to import ("all" or a range such as "1-3,5").
struct TBatchSource
{
    QString file;
    QString range;
};

// How a batch is published, as the publish dialog collected it.
struct TBatchOptions
{
    // One book of every source, published as mergedName; otherwise one book per source, named
    // after its file.
    bool merge = false;
    QString mergedName;
    // A source that cannot be imported ends the run and nothing more is published.
    bool allOrNothing = false;
    // The merged book's page title and every book's program title; each separate book's page
    // title is its name.
    QString caption;
    QString description;
    QString keywords;
};

// How the import of one source into a batch book ended.
enum class TBatchImport { Imported, Failed, Cancelled };

// The steps of a batch that show windows or ask the user: the application carries them out with
// its progress and import dialogs, tests with fakes. Called on the thread that runs the batch.
class TBatchPublishHost
{
public:
    virtual ~TBatchPublishHost() = default;
    // The run starts (true) or has ended (false) making its work folders, which takes a moment.
    virtual void Preparing(bool preparing) = 0;
    // Imports source as pages at the end of book's first chapter, with their files in the run's work
    // folder work and their entries in the book's table of contents toc. Imported only when pages
    // were added; whatever else the import left in the book or the table of contents is taken out
    // again by the run.
    virtual TBatchImport ImportSource(const TBatchSource &source, TFBProject &project, TMBook &book, TTocXml &toc,
                                      const TWorkFolder &work) = 0;
    // Publishes the built book, whose files are in work, as name; true when the output is complete.
    // False (failed or cancelled) ends the run.
    virtual bool PublishBook(const TFBProject &project, const TMBook &book, const QString &name,
                             const TWorkFolder &work) = 0;
};

// What a batch run did.
struct TBatchResult
{
    bool published = false; // at least one book was published, and no step failed
    QStringList leftOut;    // the sources that could not be imported, in order
    QString error;          // why a step failed and ended the run; empty when none did
};

// The work folder of a batch run, beside the session's, which the run leaves alone.
inline const QString BatchWorkFolderName = QStringLiteral("TovexBatchTemp");

// Imports sources one after the other into books that start from settings and publishes them as
// options say. The run works in a work folder of its own (BatchWorkFolderName), which it hands to
// every step, where each book has a table of contents of its own; the folder is deleted
// afterwards, whatever happened. A source that fails to import is taken out of the book and its
// table of contents again and left out (or, with allOrNothing, ends the run); a cancelled import or
// publishing ends the run. Runs on the calling thread; one run at a time.
TBatchResult RunBatchPublish(const QList<TBatchSource> &sources, const TPublishSettings &settings,
                             const TBatchOptions &options, TBatchPublishHost &host);
