// A program folder and a work folder of the tests' own for building previews.
#pragma once

#include "common/paths.h"
#include "model/book.h"
#include "model/project_settings.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "storage/zip.h"

#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>

// One entry of a ZIP archive as the tests look at it.
struct ZipEntry
{
    // True when the entry's compression method is store, meaning its bytes sit in the archive
    // uncompressed.
    bool stored = false;
    QByteArray data;
};

// Every entry of archive by name; empty when it cannot be opened.
inline std::map<std::string, ZipEntry> readZipEntries(const QString &archive)
{
    std::map<std::string, ZipEntry> entries;
    int error = 0;
    // The archive is opened read-only; on failure the error code is not looked at and the empty
    // map goes back.
    zip_t *z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!z)
        return entries;
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // An entry whose stat fails is skipped, so the map can hold fewer entries than the archive
        // counts.
        if (zip_stat_index(z, i, 0, &st) != 0)
            continue;
        ZipEntry entry;
        entry.stored = st.comp_method == ZIP_CM_STORE;
        // An entry that cannot be opened is still recorded, with its stored flag and empty data.
        if (zip_file_t *file = zip_fopen_index(z, i, 0)) {
            // The buffer is sized to st.size, the entry's uncompressed length.
            entry.data.resize(static_cast<qsizetype>(st.size));
            zip_fread(file, entry.data.data(), st.size);
            zip_fclose(file);
        }
        // Entries are keyed by name, so a later entry with a duplicate name replaces the earlier
        // one.
        entries[st.name] = entry;
    }
    zip_close(z);
    return entries;
}

class PreviewFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.isValid() && temp.isValid());
        // Kept so TearDown can restore the program folder for later tests.
        previousAppDir = AppDir();
        SetAppDir(program.path());
        SetTempDir(temp.path());
        writeProgramFile("res/files/book.swf", bookSwf);
        writeProgramFile("res/files/index.html", "<html>###Title###</html>");
        writeProgramFile("res/files/js/expressInstall.swf", "FWS\x0a");
        writeProgramFile("res/files/js/swfaddress.js", "// address");
        writeProgramFile("res/files/js/swfobject.js", "// object");
        writeProgramFile("res/files/mobile/index.html", "<html>mobile</html>");
        writeProgramFile("res/languages/en/viewer.json", "{\"next\": \"Next\"}");
        writeProgramFile("res/flags/en.png", "en flag");
        writeProgramFile("res/other/framework.swf", frameworkSwf);
        writeProgramFile("res/background/background.jpg", fallbackJpg);
        // The shipped style archive holds an entry of its own.
        writeProgramFile("style/skin.xml", "<skin/>");
        // Packs skin.xml into res/other/style.swf, with the style folder given as the base for the
        // entry names.
        ASSERT_TRUE(
            AddFilesToZip(programFile("res/other/style.swf"), {programFile("style/skin.xml")}, programFile("style")));
    }

    void TearDown() override
    {
        // Releases any navigation template a test created, then puts back the previous program
        // folder and clears the temp folder.
        FreeNavTemplate();
        SetAppDir(previousAppDir);
        SetTempDir(QString());
    }

    QString programFile(const QString &relative) const { return program.filePath(relative); }
    void writeProgramFile(const QString &relative, const QByteArray &bytes) const
    {
        writeFileBytes(programFile(relative), bytes);
    }
    // A path under the work folder's files folder.
    static QString workFile(const QString &relative) { return AppendFilesDir(GetWorkRoot(true)) + relative; }

    // A book whose first chapter holds n pages.
    static void addPages(TMBook &book, int n)
    {
        // Pages go into the existing first chapter, or into a new one when the book has none; n of
        // zero or less adds no pages.
        TMChapter *chapter = book.Chapters.Count() ? book.Chapters[0] : book.Chapters.Add();
        for (int i = 0; i < n; ++i)
            chapter->Pages.Add();
    }

    // The explicit length keeps the embedded zero bytes; built from the bare string, the array
    // would end at the first zero byte.
    const QByteArray bookSwf = QByteArray("FWS\x0a\x24\0\0\0book", 12);
    const QByteArray frameworkSwf = QByteArray("FWS\x0a\x24\0\0\0frame", 13);
    const QByteArray fallbackJpg = QByteArray("\xff\xd8\xff\xe0 fallback");
    QTemporaryDir program;
    QTemporaryDir temp;
    QString previousAppDir;
    TMBook book;
    TFBProject project;
};
