/*
 * Builds the starting book and the project settings of a new project, each only while the pointer
 * passed in is still empty. Both fill a local object and move it into the caller's pointer as the
 * last step, so an exception partway leaves the pointer empty rather than half set.
 */
#include "storage/default_project.h"

#include "common/paths.h"
#include "common/program_files.h"
#include "model/book.h"
#include "model/project_settings.h"

#include <QCoreApplication>

QString DefaultBookPlugins()
{
    return QStringLiteral(
        "download, share, keyboardnavigation, bookmarkbox, googleanalytics, swfaddress, password, searchbox, toc, "
        "pdflinks, toolbar, print, slideshow, links, backgroundsounds, javascript, keyboardnavigation, "
        "thumbnailslide");
}

void CreateDefaultBook(std::unique_ptr<TMBook> &book)
{
    if (book)
        return;
    auto created = std::make_unique<TMBook>();
    created->version = GetFileVersionText(QCoreApplication::applicationFilePath(), true);
    created->Chapters.Add();
    created->plugins = DefaultBookPlugins();
    created->lang = QStringLiteral("en");
    created->langpath = PathToUrl(GetAppLanguagesDir(false));
    created->searchindex = PathToUrl(GetSearchFile(false));
    book = std::move(created);
}

void CreateDefaultProject(std::unique_ptr<TFBProject> &project)
{
    if (project)
        return;
    auto created = std::make_unique<TFBProject>();
    // Every "/" of the path becomes "\", the form the project file stores.
    created->toc.filename = GetTocFile(false).replace(QLatin1Char('/'), QLatin1Char('\\'));
    created->background.usefile = false;
    created->background.anchors = QStringLiteral("0,0,pw,ph");
    created->background.usegradient = true;
    project = std::move(created);
}
