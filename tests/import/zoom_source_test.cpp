/*
 * Checks how a page movie's file name maps to its kept source document and page number, and that
 * KeepZoomSource copies a document beside its pages under that name. The name cases pair each
 * movie path with the expected document path and page, where an empty document with page 0 means
 * no match. The copy test runs in a temporary folder. It checks that a second call keeps the first
 * copy, and that a non-matching name or a missing document returns false without adding files.
 */
#include "engine/import/zoom_source.h"

#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The kept document of a page movie, from the names the import gives its files.
TEST(ZoomSource, IsFoundFromThePageMoviesName)
{
    const struct
    {
        const char *movie;
        const char *document; // empty: none
        // The number taken from the digits before the braced part; it is 0 when the name does not
        // match, and zero itself is refused, as the report_0 case shows.
        int page;
    } cases[] = {
        {"/w/pages/report_3_{T}.swf", "/w/pages/report_{T}.pdf", 3},
        {"/w/pages/my_annual_report_12_{AB-CD}.swf", "/w/pages/my_annual_report_{AB-CD}.pdf", 12},
        {"/w/pages/report_3_{T}.SWF", "/w/pages/report_{T}.pdf", 3},
        {"/w/pages/report_3_{T}.png", "", 0},
        {"/w/pages/report_x_{T}.swf", "", 0},
        {"/w/pages/report_0_{T}.swf", "", 0},
        {"/w/pages/3_{T}.swf", "", 0},
        {"/w/pages/movie.swf", "", 0},
    };
    for (const auto &c : cases) {
        const TZoomSource source = ZoomSourceOf(QString::fromUtf8(c.movie));
        EXPECT_EQ(source.document, QString::fromUtf8(c.document)) << c.movie;
        EXPECT_EQ(source.page, c.page) << c.movie;
    }
}

// The document is copied once beside the first page movie; a movie of another name keeps nothing.
TEST(ZoomSource, KeepsTheDocumentOnceBesideItsPages)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString document = folder.filePath(QStringLiteral("source.pdf"));
    writeFileBytes(document, "%PDF-1.4 first");
    const QString pages = folder.filePath(QStringLiteral("pages/"));
    ASSERT_TRUE(QDir().mkpath(pages));

    ASSERT_TRUE(KeepZoomSource(document, pages + QStringLiteral("source_1_{T}.swf")));
    EXPECT_EQ(readFileBytes(pages + QStringLiteral("source_{T}.pdf")), QByteArray("%PDF-1.4 first"));
    writeFileBytes(document, "%PDF-1.4 second");
    // The source now differs, yet the call still succeeds and the kept copy holds the first bytes,
    // so an existing kept document is not overwritten.
    EXPECT_TRUE(KeepZoomSource(document, pages + QStringLiteral("source_1_{T}.swf")));
    EXPECT_EQ(readFileBytes(pages + QStringLiteral("source_{T}.pdf")), QByteArray("%PDF-1.4 first"));
    EXPECT_EQ(QDir(pages).entryList(QDir::Files), QStringList({"source_{T}.pdf"}));

    EXPECT_FALSE(KeepZoomSource(document, pages + QStringLiteral("picture.swf")));
    // A matching movie name whose document does not exist fails too.
    EXPECT_FALSE(
        KeepZoomSource(folder.filePath(QStringLiteral("missing.pdf")), pages + QStringLiteral("missing_1_{U}.swf")));
    EXPECT_EQ(QDir(pages).entryList(QDir::Files), QStringList({"source_{T}.pdf"}));
}

} // namespace
