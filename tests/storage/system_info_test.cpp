// The user's shell folders from the platform's locations, and the machine facts of the start-up report.
#include "storage/system_info.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

struct ShellFolderCase
{
    const char *label;
    QByteArray userDirs; // content of user-dirs.dirs; empty: no such file
    bool rootHome;       // HOME is "/" instead of the temporary home
    const char *name;
    const char *expected; // relative to the home folder ("~" alone: the home folder), "" for none
};

class ShellFolders : public ::testing::TestWithParam<ShellFolderCase>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid() && m_config.isValid()); }

    QTemporaryDir m_home;
    QTemporaryDir m_config;
};

} // namespace

TEST_P(ShellFolders, ComeFromThePlatformAndNeverNameTheRoot)
{
    const ShellFolderCase &c = GetParam();
    const QString home = c.rootHome ? QStringLiteral("/") : m_home.path();
    ScopedEnv homeEnv("HOME", QFile::encodeName(home));
    ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    if (!c.userDirs.isEmpty())
        writeFileBytes(m_config.filePath(QStringLiteral("user-dirs.dirs")), c.userDirs);

    QString expected = QString::fromUtf8(c.expected);
    if (expected == QLatin1String("~"))
        expected = home;
    else if (!expected.isEmpty())
        expected = home + QLatin1Char('/') + expected;
    EXPECT_EQ(ReadShellFolder(QString::fromLatin1(c.name)), expected);
    if (QString::fromLatin1(c.name).compare(QLatin1String("Personal"), Qt::CaseInsensitive) == 0) {
        EXPECT_EQ(GetMyDocumentsDir(), expected.isEmpty() ? QString() : expected + QLatin1Char('/'));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locations, ShellFolders,
    ::testing::Values(ShellFolderCase{"DocumentsFallback", {}, false, "Personal", "Documents"},
                      ShellFolderCase{"NameWithoutCase", {}, false, "PERSONAL", "Documents"},
                      ShellFolderCase{"UserDirsEntry", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", false, "Personal",
                                      "Papers"},
                      ShellFolderCase{"EmptyEntryFallsBackToHome", "XDG_DOCUMENTS_DIR=\"\"\n", false, "Personal", "~"},
                      ShellFolderCase{"RootIsNoFolder", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", true, "Personal", ""},
                      ShellFolderCase{"Desktop", {}, false, "Desktop", "Desktop"},
                      ShellFolderCase{"Pictures", "XDG_PICTURES_DIR=\"$HOME/Pics\"\n", false, "My Pictures", "Pics"},
                      ShellFolderCase{"UnknownName", {}, false, "Fonts", ""}),
    [](const ::testing::TestParamInfo<ShellFolderCase> &info) { return std::string(info.param.label); });

TEST(ProcInfo, ValueOfTheFirstLineWithTheKey)
{
    const QByteArray text = "processor\t: 0\n"
                            "model name\t: Example CPU @ 2.00GHz\n"
                            "flags\t\t: fpu vme\n"
                            "model name\t: Second CPU\n"
                            "MemTotal:       16318112 kB\n"
                            "broken line without colon\n";
    EXPECT_EQ(ProcInfoValue(text, "model name"), QStringLiteral("Example CPU @ 2.00GHz"));
    EXPECT_EQ(ProcInfoValue(text, "MemTotal"), QStringLiteral("16318112 kB"));
    EXPECT_EQ(ProcInfoValue(text, "model"), QString());
    EXPECT_EQ(ProcInfoValue(text, "broken line without colon"), QString());
    EXPECT_EQ(ProcInfoValue(QByteArray(), "MemTotal"), QString());
}

TEST(SystemReport, MachineFactsOfThisSystem)
{
    // The kernel's own count of physical pages, for a cross-check of the /proc reading.
    const qint64 pages = ::sysconf(_SC_PHYS_PAGES);
    const qint64 pageSize = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(pages, 0);
    EXPECT_NEAR(double(GetTotalMemoryMB()), double((pages * pageSize) >> 20), 1.0);

    const QString version = GetSystemVersionText();
    EXPECT_TRUE(version.startsWith(QSysInfo::prettyProductName())) << version.toStdString();
    EXPECT_TRUE(version.contains(QSysInfo::kernelVersion())) << version.toStdString();
}
