// The output containers around a published book: the ZIP archive, the standalone SWF movie, the
// executable and screen saver, and the Mac application bundle. The publishing job calls them on
// its thread for the output kinds other than the plain HTML folder.
#pragma once

#include <QString>

class TFBProject;

// What a container builder needs from the publishing job that runs it. The publishing thread
// implements it; every call comes from the thread the builder runs on.
class TContainerJob
{
public:
    virtual ~TContainerJob() = default;

    // The job's own steps: the complete HTML folder, or only the common part (files/ with the
    // style archive and the loader movie, progress 1 to 19), into root (with a trailing "/").
    virtual void HtmlPublishFiles(const QString &root) = 0;
    virtual void PublishCommonFiles(const QString &root) = 0;
    // Reports progress step of 30 to the progress dialog; may throw to stop a cancelled job.
    virtual void PostProgress(int step) = 0;

    // The output's base name (the book name).
    virtual const QString &bookName() const = 0;
    // The job's copy of the project settings (exetitle, the mobile viewer).
    virtual const TFBProject &project() const = 0;
    // The mobile version is requested: the publish dialog's switch and the project's genmobile.
    virtual bool MobileVersionRequested() const = 0;
    // "Generate auto-run file for CD" was chosen for an executable output.
    virtual bool CdAutorunRequested() const = 0;
};

// Every builder takes the output root (or target folder) with a trailing "/" and throws TovexError
// with a readable text when it fails; the job then ends as cancelled. What a failed builder had
// made is removed again, and what stood in the output before it started is left as it was.

// root + name + ".zip": the complete HTML folder, packed stored with root's own folder name as the
// archive's top folder; index.html and files/ are removed afterwards. The archive is built
// outside root and then moved in, replacing an older archive of that name, which is not packed.
void ZipPublishFiles(const QString &root, TContainerJob &job);

// folder + name + ".swf": the program's loader movie followed by a stored ZIP archive of the
// book's files (the common part, with the style archive unpacked at its top and without the
// loader) and the archive's size as 4 big-endian bytes. Progress 20 to 30.
void SWFPublishFiles(const QString &folder, TContainerJob &job);

// root + name + ".exe", or ".scr" for a screen saver: the player stub, the title (the project's
// exetitle, else the book name) with its length, the icon with its size and the standalone movie
// with its size (little-endian sizes). The stub and the icon (not empty) are checked before any
// work is done. With the CD option also root + "Ico.ico", "ico.ico" and "autorun.inf".
void EXEPublishFiles(const QString &root, bool screenSaver, TContainerJob &job);

// root + name + ".app/": the program's bundle template with the standalone movie as
// Contents/Resources/movie.swf (replacing the movie of an earlier publish), the book viewer in
// Contents/Resources/viewer/ for the bundle's launcher, and the mobile viewer in
// Contents/Resources/mobile/ when the mobile version is requested.
void APPPublishFiles(const QString &root, TContainerJob &job);

// Deletes root + "index.html" and the folder root + "files/" with everything in it.
void RemoveHtmlLeftovers(const QString &root);
