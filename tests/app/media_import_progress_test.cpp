#include "app/media_import_progress.h"

#include "app/base_form.h"
#include "app/process_form.h"
#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "platform/recording_receiver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class ImportWithProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(m_temp.filePath(QStringLiteral("tmp")));
        SetTempDir(m_temp.filePath(QStringLiteral("tmp")));
        for (int i = 1; i <= 3; ++i) {
            const QString file = m_temp.filePath(QStringLiteral("picture%1.png").arg(i));
            QImage image(200 * i, 100, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            image.save(file);
            m_files << file;
        }
        // A hung modal loop fails the run instead of stalling it.
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [] { std::abort(); });
        m_watchdog.start(30000);
    }
    void TearDown() override { SetTempDir(QString()); }

    int pageCount() const { return m_book.Chapters.isEmpty() ? 0 : m_book.Chapters[0]->Pages.Count(); }

    QTemporaryDir m_temp;
    QStringList m_files;
    QTimer m_watchdog;
    RecordingReceiver m_main;
    TMBook m_book;
    TFBProject m_project;
};

TEST_F(ImportWithProgressTest, ImportsEveryFileAndClosesWithOk)
{
    EXPECT_EQ(RunImportImagesWithProgress(&m_project, &m_book, m_files, m_main.handle()), mrOk);
    EXPECT_EQ(pageCount(), 3);
    EXPECT_EQ(m_main.messageNumbers(), (QList<unsigned>{CM_ADD_PAGE_THUMB, CM_ADD_PAGE_THUMB, CM_ADD_PAGE_THUMB}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(ImportWithProgressTest, CancelStopsBetweenFilesAndReturnsOnceTheWorkerHasEnded)
{
    m_main.onMessage = [](const RecordedMessage &) {
        if (auto *dialog = qobject_cast<TProcessForm *>(QApplication::activeModalWidget()))
            dialog->findChild<QAbstractButton *>(QStringLiteral("rbt_cancel"))->click();
    };
    EXPECT_EQ(RunImportImagesWithProgress(&m_project, &m_book, m_files, m_main.handle()), mrCancel);
    // Cancel came with the first page; the worker stops at its next check between files (the dialog
    // passes the request on once its modal loop has ended, so one more file may slip in).
    EXPECT_GE(pageCount(), 1);
    EXPECT_LT(pageCount(), 3);
    // Every page added reached the main window before the routine returned.
    EXPECT_EQ(m_main.messages().size(), pageCount());
}

} // namespace
