/*
 * Tests the helpers that append files and text to the end of a program file, each followed by its
 * length as four bytes, and that write the result to a copy or back into the target itself. Each
 * test of the fixture works in its own temporary directory, where write() puts the inputs. The
 * cases check both byte orders, empty files (which add nothing) against empty text (which still
 * adds a length), the order in which files are added, and the kept execute bit. They also check
 * that a missing input throws TovexError naming the file and leaves an existing output untouched.
 */
#include "engine/publish/file_tails.h"

#include "common/error.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A fresh QTemporaryDir per test, so tests can reuse the same file names without seeing each
// other's files.
class FileTailsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // Writes the bytes under name in the test directory and returns the full path, so a call can
    // pass it straight on as an argument.
    QString write(const QString &name, const QByteArray &bytes) const
    {
        writeFileBytes(path(name), bytes);
        return path(name);
    }

    QTemporaryDir m_dir;
};

// Each int is truncated to one char, so expected length suffixes such as 2C 01 00 00 can be
// written byte by byte.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

// 300 is 0x0000012C, so its swap 0x2C010000 is the little-to-big flip the size cases below rely
// on.
TEST(SwapBytes32Test, ReversesTheFourBytes)
{
    EXPECT_EQ(SwapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(SwapBytes32(0x0000012Cu), 0x2C010000u);
    EXPECT_EQ(SwapBytes32(0u), 0u);
}

// 300 bytes is 0x12C: big-endian 00 00 01 2C, little-endian 2C 01 00 00. A zero-length file
// appends neither content nor size, in either order.
TEST_F(FileTailsTest, AppendsAFileWithItsSizeInTheAskedByteOrder)
{
    struct Case
    {
        int size;
        bool bigEndian;
        QByteArray sizeBytes; // empty: nothing at all is appended
    } cases[] = {
        {300, true, bytesOf({0x00, 0x00, 0x01, 0x2C})},
        {300, false, bytesOf({0x2C, 0x01, 0x00, 0x00})},
        {1, false, bytesOf({0x01, 0x00, 0x00, 0x00})},
        {0, false, {}},
        {0, true, {}},
    };
    for (const Case &c : cases) {
        const QByteArray content(c.size, 'x');
        const QString file = write(QStringLiteral("block.bin"), content);
        QByteArray stream("front");
        AppendFileWithSize(stream, file, c.bigEndian);
        // An empty sizeBytes marks the zero-length case, where stream must still be exactly
        // "front".
        const QByteArray expected = c.sizeBytes.isEmpty() ? QByteArray("front") : "front" + content + c.sizeBytes;
        EXPECT_EQ(stream, expected) << c.size << " bytes, big-endian " << c.bigEndian;
    }
}

// Unlike an empty file, empty text still appends its four-byte length of zero; "My Book" has 7
// characters, giving 07 00 00 00.
TEST_F(FileTailsTest, AppendsTextWithItsLittleEndianLength)
{
    QByteArray stream;
    AppendStringWithSize(stream, QString());
    EXPECT_EQ(stream, QByteArray(4, '\0'));

    stream.clear();
    AppendStringWithSize(stream, QStringLiteral("My Book"));
    EXPECT_EQ(stream, QByteArray("My Book") + bytesOf({7, 0, 0, 0}));
}

// The output is the target's bytes, then each file and its little-endian size in the listed order;
// empty.bin adds nothing and the target keeps its bytes.
TEST_F(FileTailsTest, AddsFilesToACopyOfTheTarget)
{
    const QString target = write(QStringLiteral("stub.bin"), "STUB");
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
    const QString a = write(QStringLiteral("a.bin"), "AA");
    const QString empty = write(QStringLiteral("empty.bin"), "");
    const QString b = write(QStringLiteral("b.bin"), "BBB");

    AddFile2FileTail(target, {a, empty, b}, path(QStringLiteral("out.bin")), false);
    EXPECT_EQ(readFileBytes(path(QStringLiteral("out.bin"))),
              "STUB" + QByteArray("AA") + bytesOf({2, 0, 0, 0}) + "BBB" + bytesOf({3, 0, 0, 0}));
    EXPECT_EQ(readFileBytes(target), QByteArray("STUB"));
    // The copy of a program stays a program.
    EXPECT_TRUE(QFile::permissions(path(QStringLiteral("out.bin"))) & QFileDevice::ExeOwner);
}

// Output equal to target, twice in a row: "T" and then "I", each followed by length 1. Only
// book.exe and icon.ico may remain, so no file named by TailTempFileName is left behind.
TEST_F(FileTailsTest, WritingIntoTheTargetItselfLeavesNoTemporaryFile)
{
    const QString target = write(QStringLiteral("book.exe"), "STUB");
    AppendStringToFile(target, QStringLiteral("T"), target);
    AddFile2FileTail(target, {write(QStringLiteral("icon.ico"), "I")}, target, false);
    EXPECT_EQ(readFileBytes(target), "STUBT" + bytesOf({1, 0, 0, 0}) + "I" + bytesOf({1, 0, 0, 0}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("book_tmp.exe"))));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 2);
}

// A missing target of either helper, or a missing added file, must throw a TovexError whose
// message is the fixed prefix plus the native-separator path, while out.bin keeps "OLD".
TEST_F(FileTailsTest, MissingFilesAreReportedByNameAndChangeNothing)
{
    const QString target = write(QStringLiteral("stub.bin"), "STUB");
    const QString out = write(QStringLiteral("out.bin"), "OLD");
    const QString missing = path(QStringLiteral("missing.ico"));

    struct Case
    {
        const char *what;
        std::function<void()> run;
        QString missingFile;
    } cases[] = {
        {"missing target", [&] { AddFile2FileTail(missing, {}, out, false); }, missing},
        {"missing file", [&] { AddFile2FileTail(target, {missing}, out, false); }, missing},
        {"missing target of a text", [&] { AppendStringToFile(missing, QStringLiteral("T"), out); }, missing},
    };
    for (const Case &c : cases) {
        try {
            c.run();
            // Reached only when run() returned without throwing.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const TovexError &e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("File do not exist, please check:") + QDir::toNativeSeparators(c.missingFile))
                << c.what;
        }
        EXPECT_EQ(readFileBytes(out), QByteArray("OLD")) << c.what;
    }
}

// "_tmp" goes before the last extension of the file name only; the dot in the directory "out.d" is
// not an extension, and a name without one just gets the suffix.
TEST(TailTempFileNameTest, InsertsTmpBeforeTheExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/out/book.exe", "/out/book_tmp.exe"},
        {"/out/my.book.scr", "/out/my.book_tmp.scr"},
        {"/out.d/book", "/out.d/book_tmp"},
        {"book", "book_tmp"},
    };
    for (const auto &[file, expected] : cases)
        EXPECT_EQ(TailTempFileName(QString::fromUtf8(file)), QString::fromUtf8(expected)) << file;
}

} // namespace
