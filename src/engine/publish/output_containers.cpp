// The publishing job's container builders: the containers take the job's steps and progress
// through TContainerJob.
#include "engine/publish/publish_thread.h"

void TPublishThread::PostProgress(int step)
{
    throwIfCancelled();
    postProgress(step);
}

void TPublishThread::ZipPublishFiles(const QString &root)
{
    ::ZipPublishFiles(root, *this);
}

void TPublishThread::EXEPublishFiles(const QString &root, bool screenSaver)
{
    ::EXEPublishFiles(root, screenSaver, *this);
}

void TPublishThread::APPPublishFiles(const QString &root)
{
    ::APPPublishFiles(root, *this);
}

void TPublishThread::SWFPublishFiles(const QString &folder)
{
    ::SWFPublishFiles(folder, *this);
}
