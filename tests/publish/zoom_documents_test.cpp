#include "common/log.h"
#include "crafted_pdfs.h"
#include "engine/import/tool_limits.h"
#include "engine/publish/zoom_pictures.h"
#include "pdf_maker.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// The most memory this process has held so far, in bytes.
qint64 peakResident()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

// A document made to hurt a PDF reader (a stack overflowed, memory taken far beyond the file's
// size) is left out of the book's zoom documents with a log line, beside a sound document that
// still goes in; this program neither crashes nor grows.
TEST(ZoomDocuments, LeavesOutADocumentThePageSubsetCannotRead)
{
    if (!OwnToolsTakeAMemoryBound())
        GTEST_SKIP() << "our own tools of a sanitizer build take no address-space bound";
    const struct
    {
        const char *name;
        QByteArray (*make)();
    } cases[] = {
        {"page tree 30,000 deep", [] { return DeepPageTreePdf(30000); }},
        {"chain of 200,000 objects", [] { return LongChainPdf(200000); }},
        {"catalog inflating to 2 GiB", [] { return InflatingCatalogPdf(2048); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QString hostile = tmp.filePath(QStringLiteral("hostile_{H}.pdf"));
        writeFileBytes(hostile, c.make());
        PdfMaker pdf;
        pdf.pages = {PdfPage{612, 792, {"Sound page one"}, {}}, PdfPage{612, 792, {"Sound page two"}, {}}};
        const QString sound = tmp.filePath(QStringLiteral("sound_{S}.pdf"));
        pdf.save(sound);
        const QString logFolder = tmp.filePath(QStringLiteral("log"));
        StartAppLog(logFolder);
        const QString fd = tmp.filePath(QStringLiteral("files/"));
        // Page 1 alone: the chain's document has two pages, and a whole document is copied as it is.
        std::vector<TZoomPage> pages{{hostile, 1, {}, 0}, {sound, 2, {}, 0}};
        const qint64 peakBefore = peakResident();

        PublishZoomDocuments(fd, pages);

        EXPECT_LT(peakResident() - peakBefore, qint64(256) << 20);
        EndAppLog();
        EXPECT_EQ(pages[0].published, QString());
        EXPECT_EQ(pages[1].published, QStringLiteral("res/zoom/doc_1.pdf"));
        EXPECT_EQ(pages[1].publishedPage, 1);
        EXPECT_EQ(QDir(fd + QStringLiteral("res/zoom")).entryList({QStringLiteral("*.pdf")}),
                  QStringList({"doc_1.pdf"}));
        const QString log = QString::fromUtf8(readFileBytes(logFolder + QStringLiteral("/log1.txt")));
        EXPECT_EQ(log.count(QStringLiteral("zoom document left out: ") + hostile), 1) << log.toStdString();
    }
}

} // namespace
