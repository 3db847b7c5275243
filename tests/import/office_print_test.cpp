#include "common/paths.h"
#include "engine/import/office_print.h"
#include "held_descriptors.h"
#include "loopback_listener.h"
#include "office_documents.h"
#include "platform/recording_receiver.h"
#include "storage/zip.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <pugixml.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <signal.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#include <thread>

namespace {

// ---- Documents made by the test -------------------------------------------------------------

// A package whose main part (folder + mainName) lists `count` item parts (folder + itemPath(n)):
// item n's XML is itemXml(n), its entry in the main part's list listEntry(n), and the main part is
// mainXml(list).
using ItemText = std::function<QByteArray(const QByteArray &n)>;
// Builds the package in a fixed shape. For n = 1..count, item part folder+itemPath(n) gets a
// content-type override and becomes the n-th relationship target. relationships() numbers Ids
// rId1, rId2… in target order, so a listEntry that uses "rId"+n points at item n. For example,
// folder "xl/" with count 2 yields xl/worksheets/sheet1.xml, xl/worksheets/sheet2.xml,
// xl/workbook.xml and xl/_rels/workbook.xml.rels. With count 0 the main part has an empty list.
Parts listPackage(const QByteArray &folder, const QByteArray &mainName, const QByteArray &mainType,
                  const QByteArray &itemType, const QByteArray &relationType, int count, const ItemText &itemPath,
                  const ItemText &itemXml, const ItemText &listEntry, const ItemText &mainXml)
{
    QList<std::pair<QByteArray, QByteArray>> types{{folder + mainName, mainType}};
    QList<QByteArray> targets;
    QByteArray list;
    Parts parts;
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        types.append({folder + itemPath(n), itemType});
        // Targets are relative to the main part's folder, because the relationship part lives in
        // folder/_rels and resolves from there.
        targets.append(itemPath(n));
        list += listEntry(n);
        // The XML declaration is added here, so itemXml and mainXml return only the root element.
        parts.insert(folder + itemPath(n), XmlHead + itemXml(n));
    }
    parts.insert("[Content_Types].xml", contentTypes(types));
    // The package-level relationship names the main part, which is how a reader finds the
    // document.
    parts.insert("_rels/.rels", relationships("officeDocument", {folder + mainName}));
    parts.insert(folder + mainName, XmlHead + mainXml(list));
    // The relationship part of a part is named after it, e.g. "xl/_rels/workbook.xml.rels" for
    // "xl/workbook.xml".
    parts.insert(folder + "_rels/" + mainName + ".rels", relationships(relationType, targets));
    return parts;
}

// A workbook of `sheets` sheets with one cell each.
Parts excelWorkbook(int sheets)
{
    return listPackage(
        "xl/", "workbook.xml", "spreadsheetml.sheet.main+xml", "spreadsheetml.worksheet+xml", "worksheet", sheets,
        [](const QByteArray &n) { return "worksheets/sheet" + n + ".xml"; },
        [](const QByteArray &n) {
            // Each sheet holds an inline string in A1, with no shared-strings part needed, so each
            // sheet prints as one page and the page count equals the sheet count.
            return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Sheet " +
                   n + "</t></is></c></row></sheetData></worksheet>";
        },
        [](const QByteArray &n) {
            // sheetId and r:id both use n; r:id matches the relationship Id that listPackage
            // assigns to sheet n.
            return "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        },
        [](const QByteArray &list) {
            return "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + RelNs +
                   "\"><sheets>" + list + "</sheets></workbook>";
        });
}

// A presentation of `slides` slides with one text box each.
Parts powerPointPresentation(int slides)
{
    return listPackage(
        "ppt/", "presentation.xml", "presentationml.presentation.main+xml", "presentationml.slide+xml", "slide", slides,
        [](const QByteArray &n) { return "slides/slide" + n + ".xml"; },
        [](const QByteArray &n) {
            return "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                   "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"><p:cSld><p:spTree>"
                   "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>"
                   "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"Text\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr>"
                   "<p:spPr><a:xfrm><a:off x=\"914400\" y=\"914400\"/><a:ext cx=\"4000000\" cy=\"900000\"/></a:xfrm>"
                   "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr/><a:p><a:r>"
                   "<a:t>Slide " +
                   n + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
        },
        [](const QByteArray &n) {
            // Slide ids begin at 256 for slide 1 (255 + 1), the lowest value PresentationML allows
            // for a slide id.
            return "<p:sldId id=\"" + QByteArray::number(255 + n.toInt()) + "\" r:id=\"rId" + n + "\"/>";
        },
        [](const QByteArray &list) {
            // The slide size 9144000 × 6858000 EMU is 10 × 7.5 inches at 914400 EMU per inch; the
            // notes size is the same turned upright.
            return "<p:presentation xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\" xmlns:r=\"" +
                   RelNs + "\"><p:sldIdLst>" + list +
                   "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
                   "</p:presentation>";
        });
}

// The page count of a PDF as LibreOffice writes it (page objects in plain text).
int pdfPageCount(const QString &path)
{
    // The negative lookahead skips the "/Type /Pages" tree node, so only leaf page objects count.
    // "/Type/Page" and "/Type /Page" both match, and "/Type /Pages" does not. Page objects packed
    // inside compressed object streams would not be seen.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    // Latin-1 maps every byte to one character, so binary stream data cannot break the decoding or
    // the match.
    const QString text = QString::fromLatin1(readFileBytes(path));
    int count = 0;
    for (auto it = page.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// True while a process with this number lives (a zombie waiting for its parent counts as ended).
bool processAlive(qint64 pid)
{
    // The read yields nothing once the process is gone and its /proc entry has vanished.
    const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The command name sits in parentheses and may itself contain spaces or ')', so the last ')'
    // is used. The state letter is two bytes after it. In "1234 (sleep) Z 1 …" the character at
    // close+2 is 'Z'. If no ')' is found, the process is counted as alive.
    const qsizetype close = stat.lastIndexOf(')');
    return close < 0 || stat.mid(close + 2, 1) != "Z";
}

// Our LibreOffice processes: those started with the private profile of this run.
QList<qint64> processesUsing(const QString &marker)
{
    // Scans every numeric /proc entry and keeps live processes whose NUL-separated command line
    // contains the marker bytes anywhere. A marker is therefore a substring test: a bare profile
    // path also matches a longer argument that contains it.
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && readFileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(marker.toUtf8()) &&
            processAlive(pid))
            found.append(pid);
    }
    return found;
}

// The argument that gives LibreOffice the profile folder.
QString profileArgument(const QString &folder)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);
}

// Whether this system lets a process have a network of its own (as root, or in a user namespace).
bool networkIsolationAllowed()
{
    // The first try needs the rights of root; the second maps the caller to root in a new user
    // namespace first. If either finishes with exit code 0 within 10 s, isolation is possible.
    for (const QStringList &arguments :
         {QStringList{QStringLiteral("-n"), QStringLiteral("true")},
          QStringList{QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("true")}}) {
        QProcess unshare;
        unshare.start(QStringLiteral("unshare"), arguments);
        if (unshare.waitForFinished(10000) && unshare.exitStatus() == QProcess::NormalExit && unshare.exitCode() == 0)
            return true;
    }
    return false;
}

// A script line that connects to a loopback port and sends a request, when it can.
QByteArray connectsTo(int port)
{
    // The C++ "\\\\r" becomes \\r in the script; inside the shell's double quotes that turns into
    // \r, which Python reads as a carriage return. The embedded newlines make a multi-line Python
    // program. OSError is swallowed, so a refused or unreachable connection leaves the script's
    // exit status alone.
    return "python3 -c \"import socket\ntry:\n socket.create_connection(('127.0.0.1', " + QByteArray::number(port) +
           "), 2).sendall(b'GET /from-the-converter HTTP/1.0\\\\r\\\\n\\\\r\\\\n')\nexcept OSError:\n pass\"\n";
}

// Runs body on a new thread, started at once.
std::unique_ptr<QThread> startThread(std::function<void()> body)
{
    // The caller must wait() on the thread before the returned pointer is destroyed, because Qt
    // aborts when a running QThread is deleted.
    std::unique_ptr<QThread> thread(QThread::create(std::move(body)));
    thread->start();
    return thread;
}

// Builds a message in the form the receiver records it, for comparing whole message lists; the
// parameters default to zero.
RecordedMessage message(unsigned number, qint64 wParam = 0, qint64 lParam = 0)
{
    RecordedMessage recorded;
    recorded.message = number;
    recorded.wParam = wParam;
    recorded.lParam = lParam;
    return recorded;
}

// A minimal PDF with a header, a catalog and a closing %%EOF. The cases below expect it to be
// accepted whole and its first 30 bytes to be rejected.
const QByteArray GoodPdf = "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";

// ---- Converter stand-ins ---------------------------------------------------------------------

// A private temporary folder and converter path for each test, both restored afterwards.
class OfficePrintTest : public ::testing::Test
{
protected:
    // Each test's temporary files, including the converter's output and profile, go under this
    // test's own folder. A failing ASSERT here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        SetTempDir(m_temp.filePath(QStringLiteral("tmp")));
    }
    // Both settings are global, so they are cleared for the next test, which would otherwise find
    // this test's script or a folder that no longer exists.
    void TearDown() override
    {
        SetOfficeConverterPath(QString());
        SetTempDir(QString());
    }

    QString path(const QString &name) const { return m_temp.filePath(name); }

    // A converter script: it records its arguments in args.txt and runs body with $OUT the output
    // folder it was given.
    void useFakeConverter(const QByteArray &body)
    {
        // On each run the script overwrites args.txt with one argument per line. It takes the
        // argument after "--outdir" as OUT; without one, OUT stays empty.
        const QString script = path(QStringLiteral("soffice"));
        writeFileBytes(script,
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + path(QStringLiteral("args.txt")).toUtf8() +
                           "'\nOUT=\"\"\nprev=\"\"\nfor a in \"$@\"; do [ \"$prev\" = --outdir ] && OUT=\"$a\"; "
                           "prev=\"$a\"; done\n" +
                           body + "\n");
        // Only the owner may read, write or run the script; it must be executable for the printer
        // to start it.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetOfficeConverterPath(script);
    }

    // A script line that leaves a copy of bytes as the converter's PDF.
    QByteArray writesPdf(const QByteArray &bytes)
    {
        // The counter gives every call its own file, so lines built together in one table, such as
        // a whole PDF and a cut-short one, do not overwrite each other's bytes.
        const QString made = path(QStringLiteral("made-%1.pdf").arg(++m_made));
        writeFileBytes(made, bytes);
        // The source path is single-quoted when the script is made, and "$OUT" is double-quoted so
        // that the shell expands it when the script runs.
        return "cp '" + made.toUtf8() + "' \"$OUT/doc.pdf\"\n";
    }

    QString document(const QString &name)
    {
        const QString file = path(name);
        writeFileBytes(file, "not looked at by the fake converter");
        return file;
    }

    // Removed with everything in it when the fixture is destroyed.
    QTemporaryDir m_temp;
    int m_made = 0;
};

// Extensions are matched without regard to case, while .pdf, .docm, .txt and a bare "docx" with no
// dot are refused without any message. Each refusal still sets an error text.
TEST_F(OfficePrintTest, ExtensionChoosesTheApplicationAndOthersPrintNothing)
{
    // A missing converter makes the chosen application visible in the first message.
    SetOfficeConverterPath(path(QStringLiteral("no-such-soffice")));
    struct Case
    {
        const char *name;
        const char *application; // nullptr: not printed
    };
    const Case cases[] = {
        {"a.doc", "Word"},        {"a.DOCX", "Word"}, {"a.xls", "Excel"},  {"a.Xlsx", "Excel"}, {"a.ppt", "PowerPoint"},
        {"a.PPTX", "PowerPoint"}, {"a.pdf", nullptr}, {"a.docm", nullptr}, {"docx", nullptr},   {"a.txt", nullptr},
    };
    for (const Case &c : cases) {
        // A fresh printer for each case keeps messages and errors from one case out of the next.
        TOfficePrinter printer;
        EXPECT_FALSE(printer.PrintOfficeFile(document(QString::fromLatin1(c.name)))) << c.name;
        EXPECT_FALSE(printer.ErrorText().isEmpty()) << c.name;
        if (c.application)
            EXPECT_EQ(printer.Messages(),
                      QStringList({QStringLiteral("%1 application is needed").arg(QLatin1String(c.application)),
                                   QStringLiteral("print error occured")}))
                << c.name;
        else
            EXPECT_TRUE(printer.Messages().isEmpty()) << c.name;
    }
}

// Without a converter, PrinterPresent is false. EnsurePrinter still succeeds for a PDF, which
// needs no conversion, but fails for a .docx with an error naming soffice.
TEST_F(OfficePrintTest, MissingConverterIsReportedAndTheSetUpCannotMendIt)
{
    SetOfficeConverterPath(path(QStringLiteral("no-such-soffice")));
    RecordingReceiver receiver;
    TOfficePrinter printer(receiver.handle());
    EXPECT_FALSE(printer.PrinterPresent());
    EXPECT_TRUE(printer.EnsurePrinter(QStringLiteral("book.PDF")));
    EXPECT_FALSE(printer.EnsurePrinter(document(QStringLiteral("a.docx"))));
    EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("soffice"));

    // A direct Excel print reports the configured path it tried and posts only the progress start.
    EXPECT_FALSE(printer.PrintWithExcel(document(QStringLiteral("a.xlsx"))));
    EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("no-such-soffice"));
    // Posted messages arrive through the event loop, so they are delivered before the receiver is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.messageNumbers(), QList<unsigned>({CM_PROGRESS_START}));
}

// An empty name succeeds without starting the converter, which shows in args.txt never being
// written even though the script would have failed.
TEST_F(OfficePrintTest, EmptyFileNamePrintsNothingAndSucceeds)
{
    useFakeConverter("exit 1");
    TOfficePrinter printer;
    EXPECT_TRUE(printer.PrintWithWord(QString()));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("args.txt"))));
}

// The document is checked before conversion; the error names the missing file and one generic
// message is shown.
TEST_F(OfficePrintTest, MissingDocumentIsAnError)
{
    useFakeConverter("exit 0");
    TOfficePrinter printer;
    EXPECT_FALSE(printer.PrintOfficeFile(path(QStringLiteral("gone.docx"))));
    EXPECT_EQ(printer.Messages(), QStringList{QStringLiteral("print error occured")});
    EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("gone.docx"));
}

// A print counts only when the converter exits normally with code 0 and leaves a complete PDF. An
// error on stderr, an empty file, a truncated file, a non-zero exit or a signal all fail.
TEST_F(OfficePrintTest, OnlyACompletePdfAfterACleanExitCounts)
{
    // Built once before the table and reused by two cases that differ only in how the script ends.
    const QByteArray goodPdf = writesPdf(GoodPdf);
    struct Case
    {
        const char *what;
        QByteArray body;
        bool printed;
    };
    const Case cases[] = {
        {"complete PDF, exit 0", goodPdf + "exit 0", true},
        {"no PDF, exit 0", "echo 'Error: source file could not be loaded' >&2\nexit 0", false},
        {"empty PDF, exit 0", ": > \"$OUT/doc.pdf\"\nexit 0", false},
        {"PDF cut short, exit 0", writesPdf(GoodPdf.left(30)) + "exit 0", false},
        {"complete PDF, exit 3", goodPdf + "exit 3", false},
        {"complete PDF, crash", goodPdf + "kill -SEGV $$", false},
    };
    for (const Case &c : cases) {
        useFakeConverter(c.body);
        // A stale PDF from an earlier print is placed first: success must replace it and failure
        // must remove it, so no old output is mistaken for new.
        writeFileBytes(TempPdfFile(), "an earlier document's PDF");
        TOfficePrinter printer;
        EXPECT_EQ(printer.PrintOfficeFile(document(QStringLiteral("a.docx"))), c.printed) << c.what;
        if (c.printed) {
            EXPECT_EQ(readFileBytes(TempPdfFile()), GoodPdf) << c.what;
            EXPECT_TRUE(printer.ErrorText().isEmpty()) << c.what;
        } else {
            // On failure the stale PDF is gone and exactly one generic message is shown.
            EXPECT_FALSE(QFile::exists(TempPdfFile())) << c.what;
            EXPECT_EQ(printer.Messages(), QStringList{QStringLiteral("print error occured")}) << c.what;
        }
        // The converter's private output folder never stays behind.
        EXPECT_EQ(QDir(GetTempDir()).entryList({QStringLiteral("office-*")}, QDir::Dirs), QStringList()) << c.what;
    }
}

// The document is named relatively and starts with a dash. The converter must receive its absolute
// path as the last of eight arguments, so the name cannot be read as an option.
TEST_F(OfficePrintTest, DocumentIsPassedByAbsolutePathWithAPrivateProfile)
{
    useFakeConverter("exit 1");
    const QString file = document(QStringLiteral("-o.docx"));
    TOfficePrinter printer;
    const QString current = QDir::currentPath();
    // The working directory is process-wide; it is changed only around the one call and restored
    // before anything can return early.
    ASSERT_TRUE(QDir::setCurrent(m_temp.path()));
    EXPECT_FALSE(printer.PrintOfficeFile(QStringLiteral("-o.docx")));
    QDir::setCurrent(current);
    const QStringList args =
        QString::fromUtf8(readFileBytes(path(QStringLiteral("args.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Checked with ASSERT so the indexing below never runs past a shorter list.
    ASSERT_EQ(args.size(), 8) << args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(args.mid(0, 2), QStringList({QStringLiteral("--headless"), QStringLiteral("--norestore")}));
    // The profile is a fixed folder under the temporary folder, given as a file URL.
    EXPECT_EQ(args[2],
              QStringLiteral("-env:UserInstallation=file://") + GetTempDir() + QStringLiteral("OfficeProfile/"));
    EXPECT_EQ(args.mid(3, 3),
              QStringList({QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir")}));
    // The output folder lies under the temporary folder, and its exact name is left open.
    EXPECT_TRUE(args[6].startsWith(GetTempDir()));
    EXPECT_EQ(args[7], file);
}

// Both ways of stopping a converter that hangs end it with every process it started.
TEST_F(OfficePrintTest, HangingConverterIsEndedWithItsHelpers)
{
    // The script starts a background sleep, records its pid and waits on it. It is stopped once by
    // the 1 s time limit, and once by a cancel from another thread under a 60 s limit.
    for (const bool byCancel : {false, true}) {
        useFakeConverter("sleep 300 &\necho $! > '" + path(QStringLiteral("helper.pid")).toUtf8() + "'\nwait");
        // The pid file is removed first, so the canceller cannot fire on the file from the
        // previous round.
        QFile::remove(path(QStringLiteral("helper.pid")));
        TOfficePrinter printer;
        printer.SetTimeLimitMs(byCancel ? 60 * 1000 : 1000);
        std::unique_ptr<QThread> canceller;
        if (byCancel)
            canceller = startThread([&] {
                while (!QFile::exists(path(QStringLiteral("helper.pid"))))
                    QThread::msleep(20);
                printer.KillPrinterProcesses();
            });
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(printer.PrintWithPowerPoint(document(QStringLiteral("a.pptx")))) << byCancel;
        // Well under the helper's 300 s sleep, so neither way of stopping waited for the helper.
        EXPECT_LT(clock.elapsed(), 30 * 1000);
        if (canceller)
            canceller->wait();
        EXPECT_THAT(printer.ErrorText().toStdString(),
                    ::testing::HasSubstr(byCancel ? "cancelled" : "within 1 seconds"));
        // A cancel is no error to show; a converter that hung is.
        EXPECT_EQ(printer.Messages().isEmpty(), byCancel);
        // In both modes the script writes the pid file at once, well before the 1 s limit.
        const qint64 helper = readFileBytes(path(QStringLiteral("helper.pid"))).trimmed().toLongLong();
        ASSERT_GT(helper, 0);
        // The helper was orphaned by the kill; whoever adopts it may take a moment to reap it.
        for (int i = 0; i < 50 && processAlive(helper); ++i)
            QThread::msleep(20);
        EXPECT_FALSE(processAlive(helper)) << byCancel;
    }
}

// A loopback listener and a script that connects to it come first. A plain run proves the script
// can reach the listener; then the same script, run by the printer, must add no second request
// where the system can isolate the network.
TEST_F(OfficePrintTest, TheConverterReachesNoNetworkWhereTheSystemAllows)
{
    LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    useFakeConverter(connectsTo(listener.port()) + writesPdf(GoodPdf));
    // The same converter started plainly reaches the listener.
    QProcess plain;
    // Only that the plain run ends is checked; its output folder need not exist.
    plain.start(path(QStringLiteral("soffice")), {QStringLiteral("--outdir"), path(QStringLiteral("plain"))});
    ASSERT_TRUE(plain.waitForFinished(30000));
    // The request may arrive after the script ends, so the loop waits up to 100 × 20 ms = 2 s.
    for (int i = 0; i < 100 && listener.requests().isEmpty(); ++i)
        QThread::msleep(20);
    ASSERT_EQ(listener.requests(), QStringList{QStringLiteral("GET /from-the-converter HTTP/1.0")});

    TOfficePrinter printer;
    ASSERT_TRUE(printer.PrintWithWord(document(QStringLiteral("a.docx")))) << printer.ErrorText().toStdString();
    // Where no isolated network can be made, only a successful print is required here; the
    // LibreOffice test below covers that case.
    if (networkIsolationAllowed()) {
        EXPECT_EQ(listener.requests().size(), 1) << "the converter reached the network";
    }
}

// The converter must inherit none of the descriptors held by HeldDescriptors and no socket. Run by
// the script, ls lists its own descriptors, which come down through the shell.
TEST_F(OfficePrintTest, TheConverterHoldsNothingOfThisProgram)
{
    HeldDescriptors held;
    ASSERT_TRUE(held.valid());
    const QString listing = path(QStringLiteral("listing.txt"));
    useFakeConverter("ls -l /proc/self/fd/ > '" + listing.toUtf8() + "'\n" + writesPdf(GoodPdf));
    TOfficePrinter printer;
    ASSERT_TRUE(printer.PrintWithWord(document(QStringLiteral("a.docx")))) << printer.ErrorText().toStdString();
    const QString listed = QString::fromLocal8Bit(readFileBytes(listing));
    // Standard input must appear, which shows the listing is real and not empty.
    ASSERT_TRUE(listed.contains(QStringLiteral(" 0 -> "))) << listed.toStdString();
    for (const QString &target : held.targets())
        EXPECT_FALSE(listed.contains(QStringLiteral("-> ") + target)) << listed.toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("socket:"))) << listed.toStdString();
}

// A profile left with referer links allowed and FirstRun set by the user must come back with
// BlockUntrustedRefererLinks true and Link set to "2" for Writer and Calc. FirstRun must be kept.
// Each setting must appear exactly once, so nothing is added twice.
TEST_F(OfficePrintTest, TheProfileKeepsDocumentsFromLoadingOutsideContent)
{
    // A profile left with links allowed and a setting of the user's own.
    const QString settings = GetTempDir() + QStringLiteral("OfficeProfile/user/registrymodifications.xcu");
    writeFileBytes(settings,
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">"
                   "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
                   "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>false</value></prop></item>"
                   "<item oor:path=\"/org.openoffice.Office.Common/Misc\">"
                   "<prop oor:name=\"FirstRun\" oor:op=\"fuse\"><value>false</value></prop></item>"
                   "</oor:items>\n");
    useFakeConverter(writesPdf(GoodPdf));
    TOfficePrinter printer;
    ASSERT_TRUE(printer.PrintWithExcel(document(QStringLiteral("a.xlsx")))) << printer.ErrorText().toStdString();

    pugi::xml_document doc;
    // encodeName gives the path in the file system's own encoding.
    ASSERT_TRUE(doc.load_file(QFile::encodeName(settings).constData()));
    const auto values = [&](const char *path, const char *name) {
        QStringList found;
        // Collects every matching item, so a duplicate would show as a second list entry; only
        // each item's first prop is looked at.
        for (pugi::xml_node item : doc.child("oor:items").children("item")) {
            if (std::string_view(item.attribute("oor:path").value()) == path &&
                std::string_view(item.child("prop").attribute("oor:name").value()) == name)
                found << QString::fromUtf8(item.child("prop").child_value("value"));
        }
        return found;
    };
    EXPECT_EQ(values("/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks"),
              QStringList{QStringLiteral("true")});
    EXPECT_EQ(values("/org.openoffice.Office.Writer/Content/Update", "Link"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(values("/org.openoffice.Office.Calc/Content/Update", "Link"), QStringList{QStringLiteral("2")});
    EXPECT_EQ(values("/org.openoffice.Office.Common/Misc", "FirstRun"), QStringList{QStringLiteral("false")});
}

// Two python sleepers stand in for converters. One carries our profile argument beside a stale
// .lock; the other carries another profile. The print must end the first, remove the lock and
// reuse the profile, and leave the second running.
TEST_F(OfficePrintTest, AConverterLeftFromAnEndedProgramIsEndedAndItsProfileFreed)
{
    // A converter still running in our profile, as one left by a program that died during a
    // conversion, with LibreOffice's lock of the profile; and one working in another profile. Both
    // are the system's python itself, whose command line stays as it started.
    const QString python = systemPython();
    ASSERT_FALSE(python.isEmpty());
    const QString profile = GetTempDir() + QStringLiteral("OfficeProfile/");
    writeFileBytes(profile + QStringLiteral(".lock"), "stale lock");
    const QStringList sleeper{QStringLiteral("-c"), QStringLiteral("import time; time.sleep(600)")};
    qint64 stale = 0;
    qint64 other = 0;
    // startDetached reports the child's pid, which processAlive checks later.
    ASSERT_TRUE(QProcess::startDetached(python, sleeper + QStringList{profileArgument(profile)}, QString(), &stale));
    ASSERT_TRUE(QProcess::startDetached(
        python, sleeper + QStringList{profileArgument(path(QStringLiteral("OtherProfile/")))}, QString(), &other));
    // Waits up to 100 × 20 ms = 2 s until the sleeper shows up in /proc with its full command
    // line.
    for (int i = 0; i < 100 && processesUsing(profileArgument(profile)).isEmpty(); ++i)
        QThread::msleep(20);

    useFakeConverter(writesPdf(GoodPdf));
    TOfficePrinter printer;
    EXPECT_TRUE(printer.PrintWithWord(document(QStringLiteral("a.docx")))) << printer.ErrorText().toStdString();
    EXPECT_FALSE(processAlive(stale));
    EXPECT_FALSE(QFile::exists(profile + QStringLiteral(".lock")));
    EXPECT_TRUE(processAlive(other)) << "a converter of another profile is not ours to end";
    ::kill(pid_t(other), SIGKILL);
    ::kill(pid_t(stale), SIGKILL);
    const QStringList args =
        QString::fromUtf8(readFileBytes(path(QStringLiteral("args.txt")))).split(QLatin1Char('\n'));
    // Split without skipping empties; one argument must equal our profile argument exactly.
    EXPECT_TRUE(args.contains(profileArgument(profile))) << "the freed profile is used again";
}

// A flag already set stops the print before the converter runs, with no message to show.
TEST_F(OfficePrintTest, CancelFlagStopsBeforeTheConverterStarts)
{
    useFakeConverter("exit 0");
    std::atomic_bool cancel = true;
    TOfficePrinter printer;
    printer.SetCancelFlag(&cancel);
    EXPECT_FALSE(printer.PrintWithWord(document(QStringLiteral("a.doc"))));
    EXPECT_TRUE(printer.Messages().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("args.txt"))));
}

// PrintOffice posts its progress as messages. A success posts two percent messages and then done;
// a failure posts one percent message and then cancel. The loop waits for the last one before
// comparing the whole list.
TEST_F(OfficePrintTest, PrintOfficePostsStartThenDoneOrCancel)
{
    for (const bool succeeds : {true, false}) {
        useFakeConverter(succeeds ? writesPdf(GoodPdf) : "exit 0");
        RecordingReceiver receiver;
        TOfficePrinter printer(receiver.handle());
        EXPECT_EQ(printer.PrintOffice(document(QStringLiteral("a.xls"))), succeeds);
        ASSERT_TRUE(receiver.waitForMessage(succeeds ? CM_PRINT_DONE : CM_PROGRESS_CANCEL));
        const QList<RecordedMessage> expected =
            succeeds ? QList<RecordedMessage>{message(CM_PRINT_PERCENT, 255, 0), message(CM_PRINT_PERCENT, 0, 0),
                                              message(CM_PRINT_DONE, 0, 0)}
                     : QList<RecordedMessage>{message(CM_PRINT_PERCENT, 255, 0), message(CM_PROGRESS_CANCEL, 0, 0)};
        EXPECT_EQ(receiver.messages(), expected) << succeeds;
    }
}

// InstallPrinter runs the converter with only --version. It posts a start and steps 1 and 2 of 3
// either way; only an answer adds step 3 and the finish. A failure's stderr ends up in the error
// text. The profile folder is made in both cases.
TEST_F(OfficePrintTest, InstallPrinterChecksTheConverterAnswers)
{
    for (const bool answers : {true, false}) {
        useFakeConverter(answers ? "echo 'LibreOffice 7.4'" : "echo 'cannot open display' >&2\nexit 77");
        RecordingReceiver receiver;
        TOfficePrinter printer(receiver.handle());
        EXPECT_EQ(printer.InstallPrinter(), answers);
        EXPECT_EQ(readFileBytes(path(QStringLiteral("args.txt"))), "--version\n");
        QList<RecordedMessage> expected{message(CM_PROGRESS_START, 0, 0), message(CM_PROGRESS_STEP, 1, 3),
                                        message(CM_PROGRESS_STEP, 2, 3)};
        if (answers) {
            expected.append(message(CM_PROGRESS_STEP, 3, 3));
            expected.append(message(CM_PUBLISH_FINISH, 0, 0));
            ASSERT_TRUE(receiver.waitForMessage(CM_PUBLISH_FINISH));
        } else {
            // Delivers any queued messages, so the comparison below would see an unexpected extra
            // one.
            QCoreApplication::processEvents();
            EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("cannot open display"));
        }
        EXPECT_EQ(receiver.messages(), expected) << answers;
        EXPECT_TRUE(QDir(GetTempDir() + QStringLiteral("OfficeProfile")).exists());
    }
}

// ---- The real LibreOffice --------------------------------------------------------------------

// One temporary folder (and so one LibreOffice profile, made once) for all the real conversions.
class LibreOfficeTest : public ::testing::Test
{
protected:
    // One folder lives for the whole suite, so the LibreOffice profile inside it is made on the
    // first conversion and reused by the rest.
    static void SetUpTestSuite() { s_temp = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { s_temp.reset(); }

    // Skips, rather than fails, when no converter path is known.
    void SetUp() override
    {
        if (OfficeConverterPath().isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed; `make test` installs it";
        ASSERT_TRUE(s_temp->isValid());
        SetTempDir(s_temp->filePath(QStringLiteral("tmp")));
    }
    void TearDown() override { SetTempDir(QString()); }

    static QString path(const QString &name) { return s_temp->filePath(name); }

    // Converts file with LibreOffice on its own, with a profile of its defaults and none of our
    // precautions; false when it did not end.
    static bool convertPlainly(const QString &file)
    {
        QProcess plain;
        plain.start(OfficeConverterPath(),
                    {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     profileArgument(path(QStringLiteral("DefaultProfile/"))), QStringLiteral("--convert-to"),
                     QStringLiteral("pdf"), QStringLiteral("--outdir"), path(QStringLiteral("plain")), file});
        return plain.waitForFinished(120000);
    }

    static inline std::unique_ptr<QTemporaryDir> s_temp;
};

// Two Word pages, three sheets and four slides must each come out as that many PDF pages, with no
// message shown.
TEST_F(LibreOfficeTest, EachFamilyBecomesAPdfWithAllItsPages)
{
    struct Case
    {
        const char *name;
        Parts parts;
        int pages;
    };
    // Capitals and a leading dash in a name change nothing.
    const Case cases[] = {
        {"-Letter.DOCX", wordDocument(2), 2},
        {"three sheets.xlsx", excelWorkbook(3), 3},
        {"slides.pptx", powerPointPresentation(4), 4},
    };
    for (const Case &c : cases) {
        const QString file = path(QString::fromUtf8(c.name));
        writePackage(file, c.parts);
        TOfficePrinter printer;
        ASSERT_TRUE(printer.PrintOfficeFile(file)) << c.name << ": " << printer.ErrorText().toStdString();
        EXPECT_EQ(pdfPageCount(TempPdfFile()), c.pages) << c.name;
        EXPECT_TRUE(printer.Messages().isEmpty());
    }
}

// The file starts like a ZIP archive but is none. The conversion must fail, remove the stale PDF
// left before it, and name the file in the error.
TEST_F(LibreOfficeTest, DamagedDocumentFailsAndLeavesNoOldPdf)
{
    const QString file = path(QStringLiteral("damaged.docx"));
    writeFileBytes(file, QByteArrayLiteral("PK\x03\x04 this is no document"));
    writeFileBytes(TempPdfFile(), GoodPdf);
    TOfficePrinter printer;
    EXPECT_FALSE(printer.PrintOfficeFile(file));
    EXPECT_FALSE(QFile::exists(TempPdfFile()));
    EXPECT_EQ(printer.Messages(), QStringList{QStringLiteral("print error occured")});
    EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("damaged.docx"));
}

// A picture linked to the loopback listener is first fetched by a plain conversion, which proves
// the document triggers a fetch. The printer's conversion must then add no request while still
// printing one page.
TEST_F(LibreOfficeTest, ALinkedPictureIsNeverFetched)
{
    LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    const QString file = path(QStringLiteral("linked.docx"));
    writePackage(file,
                 wordDocumentLinkingPicture("http://127.0.0.1:" + QByteArray::number(listener.port()) + "/pixel.png"));

    // LibreOffice on its own, with a profile of its defaults, fetches the picture.
    ASSERT_TRUE(convertPlainly(file));
    // Snapshot of the requests after the plain run; any later request would make the lists differ.
    const QStringList fetched = listener.requests();
    ASSERT_FALSE(fetched.isEmpty()) << "the document must link a picture LibreOffice would fetch";
    EXPECT_TRUE(fetched.first().contains(QStringLiteral("/pixel.png"))) << fetched.first().toStdString();

    TOfficePrinter printer;
    ASSERT_TRUE(printer.PrintOfficeFile(file)) << printer.ErrorText().toStdString();
    EXPECT_EQ(pdfPageCount(TempPdfFile()), 1);
    EXPECT_EQ(listener.requests(), fetched) << "the conversion fetched the linked picture";
}

// Runs body on a thread of its own on which no namespace can be made, as on a system that does not
// allow them; what it starts inherits that.
void withoutNamespaces(const std::function<void()> &body)
{
    // The filter loads the system-call number. If it is unshare it falls through to return EPERM,
    // otherwise it skips one to allow. It binds this thread and everything it later starts, not
    // the test's other threads.
    std::thread thread([&] {
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        // Length 4 matches the four instructions above.
        const sock_fprog program{4, code};
        // Without no-new-privs, an unprivileged process may not install a seccomp filter.
        ASSERT_EQ(::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0), 0);
        ASSERT_EQ(::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program), 0);
        // Confirms the filter works; on a failed ASSERT the lambda returns and body never runs.
        ASSERT_NE(::unshare(CLONE_NEWNET), 0);
        body();
    });
    thread.join();
}

// Where no network of its own can be made, the converter is still kept off the network: an HTML
// document (which LibreOffice takes whatever its name) does not fetch its stylesheet.
TEST_F(LibreOfficeTest, WithoutANetworkNamespaceAStylesheetIsNeverFetched)
{
    // The stylesheet is linked over loopback and a plain conversion fetches it first. Inside
    // withoutNamespaces the printer cannot make a network namespace, yet it must print without a
    // new request.
    LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    const QString file = path(QStringLiteral("page.doc"));
    writeFileBytes(file,
                   "<!DOCTYPE html>\n<html><head><title>Page</title><link rel=\"stylesheet\" href=\"http://127.0.0.1:" +
                       QByteArray::number(listener.port()) +
                       "/style.css\"></head><body><h1>Styled page</h1><p>Hello</p></body></html>\n");
    // LibreOffice on its own fetches the stylesheet.
    ASSERT_TRUE(convertPlainly(file));
    const QStringList fetched = listener.requests();
    ASSERT_FALSE(fetched.isEmpty()) << "the document must link a stylesheet LibreOffice would fetch";

    bool printed = false;
    QString error;
    // The printer lives and dies on the filtered thread; results come back through the captured
    // variables, because the checks run on the test's thread after the join.
    withoutNamespaces([&] {
        TOfficePrinter printer;
        printed = printer.PrintOfficeFile(file);
        error = printer.ErrorText();
    });
    ASSERT_TRUE(printed) << error.toStdString();
    // At least one page is required, since the layout of the HTML page decides the count.
    EXPECT_GE(pdfPageCount(TempPdfFile()), 1);
    EXPECT_EQ(listener.requests(), fetched) << "the conversion fetched the stylesheet";
}

// Once LibreOffice appears under the profile, another thread calls KillPrinterProcesses. The print
// must fail as cancelled, leave no process of the profile and no PDF.
TEST_F(LibreOfficeTest, CancelEndsLibreOffice)
{
    const QString file = path(QStringLiteral("cancelled.xlsx"));
    writePackage(file, excelWorkbook(1));
    TOfficePrinter printer;
    // No trailing slash, so any argument containing this path matches.
    const QString profile = GetTempDir() + QStringLiteral("OfficeProfile");
    std::unique_ptr<QThread> canceller = startThread([&] {
        // Once LibreOffice runs, end it.
        for (int i = 0; i < 500 && processesUsing(profile).isEmpty(); ++i)
            QThread::msleep(10);
        printer.KillPrinterProcesses();
    });
    EXPECT_FALSE(printer.PrintOfficeFile(file));
    canceller->wait();
    EXPECT_THAT(printer.ErrorText().toStdString(), ::testing::HasSubstr("cancelled"));
    // Ended processes may take a moment to leave /proc, so the loop waits up to 1 s.
    for (int i = 0; i < 50 && !processesUsing(profile).isEmpty(); ++i)
        QThread::msleep(20);
    EXPECT_EQ(processesUsing(profile), QList<qint64>());
    EXPECT_FALSE(QFile::exists(TempPdfFile()));
}

} // namespace
