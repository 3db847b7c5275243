// The page server behind TQuickPDF: the same files as one converter run per page, restarted once
// when it dies, killed by a cancel, ended with its object or its file; the text handed out page by
// page from one run over the whole document.
#include "engine/import/pdf_tools.h"
#include "engine/import/tool_limits.h"

#include "engine/import/page_server.h"

#include "common/paths.h"
#include "held_descriptors.h"
#include "sample_pdf.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

bool processAlive(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Ends a server from outside, as a crash would.
void killProcess(qint64 pid)
{
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid_t(pid), SIGKILL), 0);
}

// The mean difference of two pictures of the same size, per colour channel (0..255).
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            sum += std::abs(qRed(p[column]) - qRed(q[column])) + std::abs(qGreen(p[column]) - qGreen(q[column])) +
                   std::abs(qBlue(p[column]) - qBlue(q[column]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// Three pages: the sample's two, then one without text.
PdfMaker threePages()
{
    PdfMaker pdf = SamplePdf();
    pdf.pages << PdfPage{};
    return pdf;
}

class PageServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(PdfToolPaths::Find().qorswf.isEmpty()) << "the page tools are not built";
        SamplePdf().save(path("sample.pdf"));
    }

    QString path(const QString &name) const { return folder.filePath(name); }

    // Converts page as the import does: its movie, then the movie's picture.
    static bool convert(TQuickPDF &pdf, const QString &movie, int page)
    {
        if (!pdf.PageToSwf(movie, page, 0, true, 85))
            return false;
        pdf.RenderSwfToPng(movie);
        return QFile::exists(QString(movie).replace(QStringLiteral(".swf"), QStringLiteral(".png")));
    }

    QTemporaryDir folder;
};

TEST_F(PageServerTest, GivesTheFilesOfOneConverterRunPerPage)
{
    TQuickPDF served;
    TQuickPDF single;
    single.SetPageServer(false);
    ASSERT_TRUE(served.SetFileName(path("sample.pdf")));
    ASSERT_TRUE(single.SetFileName(path("sample.pdf")));
    // Page 2 is rendered ahead while page 1 is handled; page 1 again is out of order.
    for (const int page : {1, 2, 1}) {
        const QString a = path(QStringLiteral("served_%1.swf").arg(page));
        const QString b = path(QStringLiteral("single_%1.swf").arg(page));
        ASSERT_TRUE(convert(served, a, page));
        EXPECT_NE(served.PageServerId(), 0);
        ASSERT_TRUE(convert(single, b, page));
        EXPECT_EQ(single.PageServerId(), 0);
        EXPECT_EQ(readFileBytes(a), readFileBytes(b)) << "page " << page;

        // The server scales the rendered picture, the renderer decodes the movie's JPEG.
        const QImage fromServer(QString(a).replace(QStringLiteral(".swf"), QStringLiteral(".png")));
        const QImage fromRenderer(QString(b).replace(QStringLiteral(".swf"), QStringLiteral(".png")));
        ASSERT_EQ(fromServer.size(), fromRenderer.size());
        EXPECT_LT(meanDifference(fromServer, fromRenderer), 2.0) << "page " << page;
    }
    EXPECT_FALSE(served.PageToSwf(path("none.swf"), 3, 0, true, 85));
    EXPECT_FALSE(QFile::exists(path("none.swf")));
    EXPECT_NE(served.PageServerId(), 0) << "a refused page does not stop the server";
}

TEST_F(PageServerTest, TheServerHoldsNothingOfThisProgram)
{
    HeldDescriptors held;
    ASSERT_TRUE(held.valid());
    TQuickPDF pdf;
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    ASSERT_TRUE(convert(pdf, path("p1.swf"), 1));
    const qint64 server = pdf.PageServerId();
    ASSERT_NE(server, 0);
    const QStringList listed = HeldDescriptors::listOf(server);
    ASSERT_GE(listed.size(), 3);
    for (const QString &line : listed) {
        const QString target = line.section(QLatin1Char(' '), 1);
        EXPECT_FALSE(held.targets().contains(target)) << line.toStdString();
        EXPECT_FALSE(target.startsWith(QStringLiteral("socket:"))) << line.toStdString();
    }
}

TEST_F(PageServerTest, AMovieItDidNotWriteIsDecoded)
{
    TQuickPDF pdf;
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    ASSERT_TRUE(pdf.PageToSwf(path("a.swf"), 1, 0, true, 85));
    ASSERT_TRUE(pdf.PageToSwf(path("b.swf"), 2, 0, true, 85));
    // The server holds page 2's picture; a.swf's comes from the movie itself.
    pdf.RenderSwfToPng(path("a.swf"));
    EXPECT_EQ(QImage(path("a.png")).size(), QSize(612, 792));
    // A movie changed since the server wrote it is decoded too.
    QFile::copy(path("a.swf"), path("b.swf.new"));
    QFile::remove(path("b.swf"));
    QFile::rename(path("b.swf.new"), path("b.swf"));
    pdf.RenderSwfToPng(path("b.swf"));
    EXPECT_EQ(QImage(path("b.png")).size(), QSize(612, 792));
}

TEST_F(PageServerTest, ADeadServerIsRestartedOnceThenEachPageRunsOnItsOwn)
{
    TQuickPDF pdf;
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    ASSERT_TRUE(convert(pdf, path("p1.swf"), 1));
    const qint64 first = pdf.PageServerId();
    killProcess(first);

    ASSERT_TRUE(convert(pdf, path("p2.swf"), 2));
    const qint64 second = pdf.PageServerId();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    killProcess(second);

    ASSERT_TRUE(convert(pdf, path("p1b.swf"), 1));
    EXPECT_EQ(pdf.PageServerId(), 0);
    EXPECT_EQ(readFileBytes(path("p1b.swf")), readFileBytes(path("p1.swf")));
    EXPECT_EQ(QImage(path("p1b.png")).size(), QSize(612, 792));
}

TEST_F(PageServerTest, CancelKillsTheServer)
{
    TQuickPDF pdf;
    std::atomic_bool cancel = false;
    pdf.SetCancelFlag(&cancel);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    ASSERT_TRUE(pdf.PageToSwf(path("p1.swf"), 1, 0, true, 85));
    const qint64 server = pdf.PageServerId();
    ASSERT_TRUE(processAlive(server));

    cancel = true;
    EXPECT_THROW(pdf.PageToSwf(path("p2.swf"), 2, 0, true, 85), RunCancelled);
    EXPECT_FALSE(processAlive(server));
    EXPECT_EQ(pdf.PageServerId(), 0);

    // A cancel is no failure of the server: the next import starts one again.
    cancel = false;
    EXPECT_TRUE(pdf.PageToSwf(path("p2.swf"), 2, 0, true, 85));
    EXPECT_NE(pdf.PageServerId(), 0);
}

TEST_F(PageServerTest, TheServerEndsWithItsObjectOrItsFile)
{
    qint64 server = 0;
    {
        TQuickPDF pdf;
        ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
        ASSERT_TRUE(pdf.PageToSwf(path("p1.swf"), 1, 0, true, 85));
        server = pdf.PageServerId();
        ASSERT_TRUE(processAlive(server));
        // A copy (one per converting thread) is served by the same server, which outlives the
        // object as long as a copy works on.
        auto copy = std::make_unique<TQuickPDF>(pdf);
        ASSERT_TRUE(copy->PageToSwf(path("c1.swf"), 1, 0, true, 85));
        EXPECT_EQ(copy->PageServerId(), server);
        pdf = TQuickPDF();
        ASSERT_TRUE(copy->PageToSwf(path("c2.swf"), 2, 0, true, 85));
        EXPECT_EQ(copy->PageServerId(), server);
        copy.reset();
    }
    EXPECT_FALSE(processAlive(server));

    // The file rewritten under the same name: a new server opens the new document.
    const QString file = path("changing.pdf");
    SamplePdf().save(file);
    TQuickPDF pdf;
    ASSERT_TRUE(pdf.SetFileName(file));
    ASSERT_TRUE(pdf.PageToSwf(path("p1.swf"), 1, 0, true, 85));
    server = pdf.PageServerId();
    threePages().save(file);
    ASSERT_EQ(pdf.OpenInfo(QString()), TQuickPDF::OpenOk);
    EXPECT_TRUE(pdf.PageToSwf(path("p3.swf"), 3, 0, true, 85));
    EXPECT_FALSE(processAlive(server));

    // Another file: the server goes at once.
    server = pdf.PageServerId();
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    EXPECT_FALSE(processAlive(server));
}

TEST_F(PageServerTest, ServesWorkerThreadsTogether)
{
    // As the import does: a copy per converting thread, used and destroyed on that thread, all
    // copies asking the one server at the same time.
    auto pdf = std::make_unique<TQuickPDF>();
    ASSERT_TRUE(pdf->SetFileName(path("sample.pdf")));
    constexpr int Threads = 4;
    std::vector<int> converted(Threads, 0);
    std::vector<qint64> servers(Threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        workers.emplace_back([&, t, copy = *pdf]() mutable {
            for (int round = 0; round < 3; ++round) {
                const int page = (t + round) % 2 + 1;
                converted[size_t(t)] +=
                    convert(copy, path(QStringLiteral("t%1_%2_p%3.swf").arg(t).arg(round).arg(page)), page);
            }
            servers[size_t(t)] = copy.PageServerId();
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    const qint64 server = pdf->PageServerId();
    ASSERT_NE(server, 0);
    TQuickPDF single;
    single.SetPageServer(false);
    ASSERT_TRUE(single.SetFileName(path("sample.pdf")));
    for (const int page : {1, 2})
        ASSERT_TRUE(convert(single, path(QStringLiteral("single_p%1.swf").arg(page)), page));
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(converted[size_t(t)], 3) << "thread " << t;
        EXPECT_EQ(servers[size_t(t)], server) << "thread " << t;
        for (int round = 0; round < 3; ++round) {
            const int page = (t + round) % 2 + 1;
            EXPECT_EQ(readFileBytes(path(QStringLiteral("t%1_%2_p%3.swf").arg(t).arg(round).arg(page))),
                      readFileBytes(path(QStringLiteral("single_p%1.swf").arg(page))))
                << "thread " << t << " round " << round;
        }
    }
    // The server outlived the copies and goes with the last user.
    EXPECT_TRUE(processAlive(server));
    pdf.reset();
    EXPECT_FALSE(processAlive(server));
}

TEST_F(PageServerTest, AConverterWithoutServeModeRunsOncePerPage)
{
    PdfToolPaths tools = PdfToolPaths::Find();
    const QString fake = path("qorswf");
    writeFileBytes(fake, "#!/bin/sh\n[ \"$1\" = --serve ] && exit 4\nexec '" + tools.qorswf.toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tools.qorswf = fake;
    TQuickPDF pdf(tools);
    ASSERT_TRUE(pdf.SetFileName(path("sample.pdf")));
    EXPECT_TRUE(convert(pdf, path("p1.swf"), 1));
    EXPECT_TRUE(convert(pdf, path("p2.swf"), 2));
    EXPECT_EQ(pdf.PageServerId(), 0);
}

TEST_F(PageServerTest, EncryptedDocumentsAreServedWithTheirPassword)
{
    if (!EncryptPdf(path("sample.pdf"), path("encrypted.pdf")))
        GTEST_SKIP() << "qpdf is not installed";
    TQuickPDF pdf;
    ASSERT_EQ((pdf.SetFileName(path("encrypted.pdf")), pdf.OpenInfo(SamplePassword())), TQuickPDF::OpenOk);
    ASSERT_TRUE(convert(pdf, path("p2.swf"), 2));
    EXPECT_NE(pdf.PageServerId(), 0);
}

// ---------------------------------------------------------------------------------------------
// The text

TEST_F(PageServerTest, TheTextOfEachPageIsThatOfOneRunPerPage)
{
    const QString pdftotext = PdfToolPaths::Find().pdftotext;
    ASSERT_FALSE(pdftotext.isEmpty());
    PdfMaker pdf = threePages();
    pdf.pages[0].lines << "Stra\xdf"
                          "e, caf\xe9 and (brackets)";
    pdf.save(path("three.pdf"));
    const bool encrypted = EncryptPdf(path("three.pdf"), path("locked.pdf"));

    for (const QString &name : {QStringLiteral("three.pdf"), QStringLiteral("locked.pdf")}) {
        if (name == u"locked.pdf" && !encrypted)
            continue;
        const QString password = name == u"locked.pdf" ? SamplePassword() : QString();
        TQuickPDF quick;
        quick.SetFileName(path(name));
        ASSERT_EQ(quick.OpenInfo(password), TQuickPDF::OpenOk);
        for (int page = 1; page <= 3; ++page) {
            const QString target = path(QStringLiteral("text/%1_%2.txt").arg(name).arg(page));
            QDir().mkpath(path("text"));
            ASSERT_TRUE(quick.ExtractText(target, page)) << qPrintable(name) << " page " << page;

            const QString single = path(QStringLiteral("single.txt"));
            QStringList arguments{"-f", QString::number(page), "-l", QString::number(page), "-enc", "UTF-8"};
            if (!password.isEmpty())
                arguments << "-upw" << password;
            ASSERT_TRUE(RunProcess(pdftotext, arguments << path(name) << single, false).succeeded());
            EXPECT_EQ(readFileBytes(target), readFileBytes(single)) << qPrintable(name) << " page " << page;
        }
        EXPECT_FALSE(quick.ExtractText(path("text/none.txt"), 4));
        EXPECT_FALSE(QFile::exists(path("text/none.txt")));
    }
}

TEST_F(PageServerTest, TheTextFollowsTheFile)
{
    const QString file = path("changing.pdf");
    SamplePdf().save(file);
    TQuickPDF pdf;
    ASSERT_TRUE(pdf.SetFileName(file));
    ASSERT_TRUE(pdf.ExtractText(path("before.txt"), 1));
    EXPECT_TRUE(readFileBytes(path("before.txt")).contains("Hello Tovex"));

    PdfMaker changed = SamplePdf();
    changed.pages[0].lines = {"Changed text"};
    changed.save(file);
    // The first text was extracted within the same second: the size tells the files apart.
    ASSERT_TRUE(pdf.ExtractText(path("after.txt"), 1));
    EXPECT_TRUE(readFileBytes(path("after.txt")).contains("Changed text"));
}

// A page that asks for more memory than the server may have ends the server, and the caller hears
// that the bound ended it (this page takes an unbounded server past 1.4 GB), not a crash to get
// over by starting another server.
TEST_F(PageServerTest, APageBeyondTheServersBoundIsReportedAsTheBounds)
{
    if (!OwnToolsTakeAMemoryBound())
        GTEST_SKIP() << "our own tools of a sanitizer build take no address-space bound";
    writeFileBytes(path(QStringLiteral("states.pdf")), SavedStatesPdf(3000000));
    RunOptions options;
    options.memoryLimitBytes = qint64(1024) * 1024 * 1024;
    QString error;
    try {
        const std::unique_ptr<PageServer> server =
            PageServer::Start(PdfToolPaths::Find().qorswf, path(QStringLiteral("states.pdf")), {}, options, error);
        ASSERT_TRUE(server) << error.toStdString();
        server->Ask({QStringLiteral("movie"), QStringLiteral("1"), QStringLiteral("85"), QStringLiteral("9"),
                     path(QStringLiteral("states.swf"))},
                    options, error);
        ADD_FAILURE() << "the server converted the page: " << error.toStdString();
    } catch (const ToolLimitExceeded &e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("qorswf needed more than the 1024 MB"));
    }
}

} // namespace
