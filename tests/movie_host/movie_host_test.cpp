// The movie host control with a real web view: a test movie page that echoes every call, and the
// preview book.
#include "app/flash/flash_params.h"
#include "app/flash/movie_bridge.h"
#include "app/flash/movie_scheme.h"
#include "app/flash/movie_web_page.h"
#include "app/flash/shockwave_flash.h"

#include "common/error.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "fake_desktop_opener.h"
#include "gui_waits.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

// Builds a call in the invoke format that both sides use. The arguments are inserted as raw XML,
// so callers escape their own text, as the &lt; cases below do. The two-argument arg fills %1 and
// %2 in one pass, so a % in the name is not replaced a second time.
QString request(const QString &name, const QString &arguments = QString())
{
    return QStringLiteral("<invoke name=\"%1\" returntype=\"xml\"><arguments>%2</arguments></invoke>")
        .arg(name, arguments);
}

// Hosts the echo test page in a real control. Every call the page makes is collected in order, and
// m_taken marks how many of them the tests have already consumed.
class MovieHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The file copied in SetUp holds the book movie's bytes. Under the name echo.swf it plays
        // echo.html from the test data instead, while the same bytes named book.swf play the
        // viewer in BookMoviePlaysTheViewer. Runs once for the whole suite.
        RegisterMoviePage(QStringLiteral("echo.swf"),
                          TMoviePage{testDataPath(QStringLiteral("movie_host")), QStringLiteral("echo.html")});
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // files is the movie folder the host serves. inside.txt lies in it, outside.txt lies
        // beside it, and link.txt is a link inside pointing to the outside file.
        // ServesTheMovieFolder uses all three.
        QDir(m_dir.path()).mkpath(QStringLiteral("files"));
        m_movie = m_dir.path() + QStringLiteral("/files/echo.swf");
        ASSERT_TRUE(QFile::copy(GetAppBookSwf(true), m_movie));
        writeFileBytes(m_dir.path() + QStringLiteral("/files/inside.txt"), "inside text");
        writeFileBytes(m_dir.path() + QStringLiteral("/outside.txt"), "outside text");
        QFile::link(m_dir.path() + QStringLiteral("/outside.txt"), m_dir.path() + QStringLiteral("/files/link.txt"));
        // The control is shown at a fixed size, so the page gets painted and the click and pixel
        // positions used by the tests fall inside it.
        m_control.resize(420, 300);
        m_control.show();
        // Connected before any load, so no call the page makes is missed.
        QObject::connect(&m_control, &TShockwaveFlashEx::FlashCall, [this](const QString &r) { m_calls.append(r); });
    }

    // Loads the movie and waits for the page's first call.
    void load()
    {
        // Waiting for both in order means later mouse and key input reaches a page that is already
        // drawn.
        m_control.SetMovie(m_movie);
        ASSERT_TRUE(waitForCall(QStringLiteral("loaded")));
        // Input is sent only once the page is on screen.
        ASSERT_TRUE(waitForCall(QStringLiteral("painted")));
    }

    // Waits until a call of that name arrives (after those already taken) and takes the calls up to it.
    bool waitForCall(const QString &name, QString *found = nullptr)
    {
        // The closing quote is part of the prefix, so waiting for "echo" never takes a call named,
        // say, "echoed".
        const QString start = QStringLiteral("<invoke name=\"%1\"").arg(name);
        const bool arrived = waitUntil(
            [&] {
                // The scan starts after the calls already taken. A match also takes every earlier
                // untaken call, so those are never found later. Example: with m_taken 0 and calls
                // loaded, echo, painted, waiting for "painted" sets m_taken to 3 and the echo is
                // skipped for good.
                for (qsizetype i = m_taken; i < m_calls.size(); ++i) {
                    if (m_calls[i].startsWith(start)) {
                        if (found)
                            *found = m_calls[i];
                        m_taken = i + 1;
                        return true;
                    }
                }
                return false;
            },
            20000);
        // False after 20 seconds without such a call, leaving m_taken unchanged.
        return arrived;
    }

    QWidget *input()
    {
        // The web view's focus proxy is the widget that receives real input. It can appear some
        // time after the page loads, so the test waits up to 10 seconds and returns null if it
        // never comes.
        if (!waitUntil([&] { return m_control.view()->focusProxy() != nullptr; }, 10000))
            return nullptr;
        return m_control.view()->focusProxy();
    }

    QTemporaryDir m_dir;
    QString m_movie;
    TShockwaveFlashEx m_control;
    QStringList m_calls;
    // Index of the first call not yet taken by waitForCall.
    qsizetype m_taken = 0;
};

// Calls made before the page is ready are held back and then delivered after "loaded", unchanged
// and in the order they were made.
TEST_F(MovieHost, CallsAreEchoedUnchangedAndCallsBeforeReadyArriveInOrder)
{
    m_control.SetMovie(m_movie);
    // MovieLoaded is true as soon as a movie is set, while MovieReady waits for the page.
    EXPECT_TRUE(m_control.MovieLoaded());
    EXPECT_FALSE(m_control.MovieReady());
    const QStringList sent = {
        request(QStringLiteral("echo"), QStringLiteral("<number>1</number>")),
        request(QStringLiteral("echo"), QStringLiteral("<string>a &lt;b&gt; &amp; \"c\"</string><number>-20</number>")),
        request(QStringLiteral("echo")),
        request(QStringLiteral("echo"), QStringLiteral("<string>\u00e9l\u00e9ment</string><string></string>")),
        request(QStringLiteral("echo"), QStringLiteral("<number>2.5</number><true/><false/><null/>")),
    };
    for (const QString &r : sent)
        m_control.CallFunction(r);
    QString loaded;
    ASSERT_TRUE(waitForCall(QStringLiteral("loaded"), &loaded));
    // The page reports its base address, made from the view's URL with the path removed, followed
    // by "/movie/".
    EXPECT_EQ(loaded, request(QStringLiteral("loaded"),
                              QStringLiteral("<string>%1/movie/</string>")
                                  .arg(QUrl(m_control.view()->url()).adjusted(QUrl::RemovePath).toString())));
    for (const QString &r : sent) {
        QString echoed;
        ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
        EXPECT_EQ(echoed, r);
    }
    EXPECT_TRUE(m_control.MovieReady());
    // Once the page is ready, a call goes straight through and echoes the same way.
    m_control.CallFunction(sent[1]);
    QString echoed;
    ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
    EXPECT_EQ(echoed, sent[1]);
}

// The page editor played by the host: a page loaded through the host's call, its element dragged
// with real mouse input on the control, and one change reported back in page coordinates.
TEST_F(MovieHost, PageEditorReportsAnElementDraggedWithTheMouse)
{
    const QString files = m_dir.path() + QStringLiteral("/files/");
    const QString editor = files + QStringLiteral("PageEditor.swf");
    ASSERT_TRUE(QFile::copy(GetAppPageEditorSwf(true), editor));
    QImage picture(420, 300, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    ASSERT_TRUE(picture.save(files + QStringLiteral("page.png")));

    // A page with a 420x300 background picture and one area at (100, 80), sized 120x90. The pixel
    // (160, 125) used below lies inside the area.
    TMPage page(nullptr);
    auto base = std::make_unique<TMImg>(nullptr);
    base->SetSrc(files + QStringLiteral("page.png"));
    base->width = 420;
    base->height = 300;
    page.elem.Add(std::move(base));
    auto area = std::make_unique<TMArea>(nullptr);
    area->left = 100;
    area->top = 80;
    area->width = 120;
    area->height = 90;
    area->bgcolor = 0x2060C0;
    area->alpha = 1;
    page.elem.Add(std::move(area));

    m_control.SetMovie(editor);
    ASSERT_TRUE(waitUntil([&] { return m_control.MovieReady(); }));
    // The editor's load call carries the page XML, the folder its files are read from, and the
    // page size. The size matches the control, so page and control coordinates coincide.
    TFlashParamMerger load(QStringLiteral("loadPDFPage"));
    load.AddString(page.GetPublishXML());
    load.AddString(files);
    load.AddNumber(QStringLiteral("420"));
    load.AddNumber(QStringLiteral("300"));
    m_control.CallFunction(load.GetRequest());
    // The page fills the control (same size): the area is drawn where the page puts it.
    ASSERT_TRUE(waitUntil([&] {
        const QColor c = m_control.grab().toImage().pixelColor(160, 125);
        // The test waits until the area's colour shows at the press point, so the press lands on a
        // drawn element and not on an empty editor.
        return c.blue() > 150 && c.red() < 100;
    })) << "the editor did not draw the page";

    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, QPoint(160, 125));
    // Ten moves of (3, 2) with the left button held, carry the pointer from (160, 125) to (190,
    // 145). A pause after each move lets the page handle it as a drag.
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(160 + 3 * step, 125 + 2 * step),
                         target->mapToGlobal(QPointF(160 + 3 * step, 125 + 2 * step)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QTest::qWait(20);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(190, 145));
    QString changed;
    ASSERT_TRUE(waitForCall(QStringLiteral("f_onElemChanged"), &changed))
        << m_calls.join(QLatin1Char('\n')).toStdString();
    // The drag moved the pointer by (30, 20), so the area's corner moves from (100, 80) to (130,
    // 100). The closing tags are chopped so the page may add further arguments after these.
    EXPECT_TRUE(changed.startsWith(request(QStringLiteral("f_onElemChanged"),
                                           QStringLiteral("<number>1</number><number>130</number><number>100</number>"))
                                       .chopped(QStringLiteral("</arguments></invoke>").size())))
        << changed.toStdString();
}

// One address together with the way the test page tries to leave for it.
struct LinkCase
{
    const char *url;
    const char *how; // see "link" in echo.html
    bool clicked;    // false: the page opens it by script, without a click
    // Whether the page should hand the address to the desktop.
    bool opened;
};

// Only web and mail addresses leave the program, and only after a click; nothing else reaches the
// desktop (which would start whatever program owns the scheme). The desktop's opener inherits
// nothing of the program but its standard channels (not the web engine's sockets and memory).
TEST_F(MovieHost, OnlyAClickedWebOrMailAddressOpensOutside)
{
    // The cases run in order and the opened addresses accumulate, so each case also checks that no
    // earlier case opened anything extra. The script-driven addresses never open, and neither do
    // the clicked non-web schemes.
    const LinkCase cases[] = {
        {"http://example.test/script", "open", false, false},
        {"mailto:someone@example.test", "location", false, false},
        {"smb://server.example.test/share", "open", true, false},
        {"smb://server.example.test/share", "anchor", true, false},
        {"ssh://server.example.test", "location", true, false},
        {"tovex-test-app:run", "open", true, false},
        {"http://example.test/page", "anchor", true, true},
        {"https://example.test/window", "open", true, true},
        {"https://example.test/here", "self", true, true},
        {"mailto:someone@example.test", "location", true, true},
    };
    // (A file address the web view refuses by itself, before the page could ask.)
    FakeDesktopOpener desktop;
    ASSERT_TRUE(desktop.valid());
    QList<QPair<QString, bool>> asked;
    // The signal carries each address the page tried to leave for, and whether it was passed on.
    // Only the first request of each case is compared.
    QObject::connect(m_control.page(), &TMovieWebPage::ExternalUrlRequested, [&](const QUrl &url, bool opened) {
        asked.append({url.toString(), opened});
    });
    load();
    QStringList expectedOpened;
    for (const LinkCase &c : cases) {
        const QString url = QString::fromLatin1(c.url);
        SCOPED_TRACE(std::string(c.url) + " " + c.how + (c.clicked ? " clicked" : " by script"));
        asked.clear();
        const QString arguments =
            QStringLiteral("<string>%1</string><string>%2</string>").arg(url, QLatin1String(c.how));
        if (c.clicked) {
            // For a clicked case, the page first sets the link up and reports "linked". The real
            // click at (200, 150) on the input widget then follows it.
            m_control.CallFunction(request(QStringLiteral("link"), arguments));
            ASSERT_TRUE(waitForCall(QStringLiteral("linked")));
            QWidget *target = input();
            ASSERT_NE(target, nullptr);
            QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(200, 150));
        } else {
            // "go" makes the page leave by script, with no user click.
            m_control.CallFunction(request(QStringLiteral("go"), arguments));
        }
        ASSERT_TRUE(waitUntil([&] { return !asked.isEmpty(); }, 20000)) << "the page never asked to leave";
        EXPECT_EQ(asked.constFirst(), qMakePair(url, c.opened));
        if (c.opened) {
            expectedOpened << url;
            EXPECT_TRUE(desktop.waitForOpened(expectedOpened.size()));
        }
        // The desktop has opened exactly the allowed addresses so far, in order.
        EXPECT_EQ(desktop.opened(), expectedOpened);
    }
    // The page stayed where it was.
    EXPECT_EQ(m_control.view()->url().scheme(), QLatin1String(kMovieScheme));
    m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<number>1</number>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    EXPECT_EQ(desktop.opened(), expectedOpened);
    // The opener's process inherited only descriptors 0, 1 and 2. On failure the full descriptor
    // list is printed.
    EXPECT_EQ(desktop.inheritedNumbers(), QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}))
        << desktop.inheritedDescriptors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MovieHost, UnloadsAndReloads)
{
    load();
    // Both spellings unload. Movie() reports the name as given, no such file is looked up, and
    // calls fail with TovexError until a real movie is set again.
    for (const char *none : {"none.swf", "None.swf"}) {
        m_control.SetMovie(QString::fromLatin1(none));
        EXPECT_EQ(m_control.Movie(), none);
        EXPECT_FALSE(m_control.MovieLoaded());
        EXPECT_FALSE(QFileInfo::exists(m_control.Movie()));
        EXPECT_THROW(m_control.CallFunction(request(QStringLiteral("echo"))), TovexError);
        m_control.SetMovie(m_movie);
        EXPECT_EQ(m_control.Movie(), m_movie);
        // A reload produces a fresh "loaded", and the new page answers calls.
        ASSERT_TRUE(waitForCall(QStringLiteral("loaded")));
        m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<number>7</number>")));
        QString echoed;
        ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
        EXPECT_EQ(echoed, request(QStringLiteral("echo"), QStringLiteral("<number>7</number>")));
    }
    // A missing movie file leaves nothing loaded, and calls raise an error.
    m_control.SetMovie(m_dir.path() + QStringLiteral("/files/missing.swf"));
    EXPECT_FALSE(m_control.MovieLoaded());
    EXPECT_THROW(m_control.CallFunction(request(QStringLiteral("echo"))), TovexError);
}

// What the pages write to their console while it lives (the web view hands it to Qt's log under "js"),
// passed on to the log as before.
class PageConsole
{
public:
    PageConsole()
    {
        lines.clear();
        // The web view sends the page's console output to Qt's log under the category "js". The
        // previous handler is kept so the log still gets every message. lines is cleared here
        // because it is static and outlives each instance.
        previous = qInstallMessageHandler(&PageConsole::record);
    }
    // Puts the earlier handler back, so a later test's output no longer comes here.
    ~PageConsole() { qInstallMessageHandler(previous); }
    static inline QStringList lines;

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        // Only the page console lines are recorded; everything else is just passed on.
        if (context.category && qstrcmp(context.category, "js") == 0)
            lines << text;
        if (previous)
            previous(type, context, text);
    }
    // Static, because qInstallMessageHandler takes a plain function that cannot reach an instance.
    static inline QtMessageHandler previous = nullptr;
};

// Each load's bridge comes and goes on the control's one channel: a page never hears another load's
// bridge, whether the movie is unloaded, loaded again at once or called after.
TEST_F(MovieHost, UnloadingAndReloadingLeaveThePagesConsoleClean)
{
    PageConsole console;
    load();
    // Unloads followed by two loads in quick succession. The pauses of 0, 40 and 80 ms catch
    // earlier loads at different stages of starting their bridge.
    for (int turn = 0; turn < 3; ++turn) {
        m_control.SetMovie(QStringLiteral("none.swf"));
        m_control.SetMovie(m_movie);
        m_control.SetMovie(m_movie);
        QTest::qWait(turn * 40);
    }
    ASSERT_TRUE(waitForCall(QStringLiteral("painted")));
    m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<number>3</number>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    m_control.SetMovie(QStringLiteral("none.swf"));
    m_control.SetMovie(m_movie);
    ASSERT_TRUE(waitForCall(QStringLiteral("painted")));
    m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<number>4</number>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    // Gives late console messages time to arrive before the check.
    QTest::qWait(300);
    // Any console line mentioning flashHostBridge means a page heard a bridge that did not belong
    // to its own load.
    EXPECT_EQ(PageConsole::lines.filter(QStringLiteral("flashHostBridge")), QStringList());
}

TEST_F(MovieHost, ServesTheMovieFolderAndRefusesEverythingOutsideIt)
{
    load();
    const QString folder = m_dir.path() + QStringLiteral("/files/");
    // A path relative to the movie folder is served.
    m_control.CallFunction(request(QStringLiteral("fetch"), QStringLiteral("<string>inside.txt</string>")));
    QString answer;
    ASSERT_TRUE(waitForCall(QStringLiteral("fetched"), &answer));
    EXPECT_EQ(answer, request(QStringLiteral("fetched"),
                              QStringLiteral("<string>inside.txt</string><string>inside text</string>")));
    // An absolute path is served too, as long as it lies inside the folder.
    m_control.CallFunction(
        request(QStringLiteral("fetch"), QStringLiteral("<string>%1inside.txt</string>").arg(folder)));
    ASSERT_TRUE(waitForCall(QStringLiteral("fetched"), &answer));
    EXPECT_TRUE(answer.contains(QLatin1String("<string>inside text</string>"))) << answer.toStdString();
    // Refused paths: climbing out with "..", an absolute path outside, a link inside pointing
    // outside, a file URL, and a path up into the page's own folder. Each fails with its path
    // echoed back.
    for (const QString &path :
         {QStringLiteral("../outside.txt"), m_dir.path() + QStringLiteral("/outside.txt"), QStringLiteral("link.txt"),
          QStringLiteral("file:///etc/passwd"), QStringLiteral("../page/echo.html")}) {
        m_control.CallFunction(request(QStringLiteral("fetch"), QStringLiteral("<string>%1</string>").arg(path)));
        ASSERT_TRUE(waitForCall(QStringLiteral("fetchFailed"), &answer)) << path.toStdString();
        EXPECT_EQ(answer, request(QStringLiteral("fetchFailed"), QStringLiteral("<string>%1</string>").arg(path)));
    }
}

TEST_F(MovieHost, MalformedRequestOfThePageIsAnErrorOfTheCall)
{
    load();
    QSignalSpy errors(&m_control, &TShockwaveFlashEx::FlashCallError);
    auto *bridge = m_control.findChild<TMovieBridge *>();
    ASSERT_NE(bridge, nullptr);
    const qsizetype before = m_calls.size();
    // An unclosed request straight into the bridge. It raises one FlashCallError before call
    // returns, and it never appears as a FlashCall.
    bridge->call(QStringLiteral("<invoke name=\"x\"><arguments>"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(m_calls.size(), before);
}

TEST_F(MovieHost, BookMoviePlaysTheViewerWhichReportsABookItCannotOpen)
{
    const QString book = m_dir.path() + QStringLiteral("/files/book.swf");
    // The same bytes as the echo movie but under another name, so the book viewer plays it. The
    // folder holds no book data for it to open.
    ASSERT_TRUE(QFile::copy(GetAppBookSwf(true), book));
    m_control.SetMovie(book);
    QString error;
    ASSERT_TRUE(waitForCall(QStringLiteral("flash_error"), &error));
    // Only the first argument is checked. The prefix ends at the second argument's opening tag,
    // whose text the viewer is free to choose.
    EXPECT_TRUE(error.startsWith(
        request(QStringLiteral("flash_error"), QStringLiteral("<string>The book could not be opened</string><string>"))
            .chopped(int(qstrlen("</arguments></invoke>")))))
        << error.toStdString();
}

struct Recorder
{
    QStringList events;
    // Records presses and releases with the Qt button value (1 left, 2 right) and control
    // coordinates, plus clicks, in the order the control raises them.
    void attach(TShockwaveFlashEx &control)
    {
        QObject::connect(&control, &TShockwaveFlashEx::OnMouseDown,
                         [this](TShockwaveFlashEx *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                             events.append(QStringLiteral("down %1 %2 %3").arg(int(button)).arg(x).arg(y));
                         });
        QObject::connect(&control, &TShockwaveFlashEx::OnMouseUp,
                         [this](TShockwaveFlashEx *, Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
                             events.append(QStringLiteral("up %1 %2 %3").arg(int(button)).arg(x).arg(y));
                         });
        QObject::connect(&control, &TShockwaveFlashEx::OnClick,
                         [this](TShockwaveFlashEx *) { events.append(QStringLiteral("click")); });
    }
};

TEST_F(MovieHost, RealPressesRaiseTheEventsInOrderAndReachTheMovie)
{
    load();
    Recorder recorder;
    recorder.attach(m_control);
    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    // The three events are raised during mouseClick itself, before the page sees anything.
    EXPECT_EQ(recorder.events, (QStringList{"down 1 50 60", "up 1 50 60", "click"}));
    QString seen;
    // The page numbers buttons its own way, reporting 0 for the left button.
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen,
              request(QStringLiteral("pageMouse"), QStringLiteral("<string>mousedown</string><number>0</number>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen, request(QStringLiteral("pageMouse"), QStringLiteral("<string>mouseup</string><number>0</number>")));

    // The movie's own menu is off: the right press never reaches it; right then left makes no click.
    recorder.events.clear();
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    // After the right press, a lone left release raises "up" but no click, because no left press
    // came before it.
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_EQ(recorder.events, (QStringList{"up 1 12 12"}));
    // The echo comes back after every earlier page call, so the scan below sees all the presses
    // the page reported.
    m_control.CallFunction(request(QStringLiteral("echo")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    for (qsizetype i = 0; i < m_calls.size(); ++i)
        EXPECT_FALSE(m_calls[i].contains(QLatin1String("<string>mousedown</string><number>2</number>"))) << i;
}

TEST_F(MovieHost, WithItsOwnMenuOnTheMovieSeesTheRightPress)
{
    load();
    Recorder recorder;
    recorder.attach(m_control);
    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    // With the movie's own menu on, the right press goes to the page, which reports it as button
    // 2. The host raises no events for it.
    m_control.SetMenu(true);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen,
              request(QStringLiteral("pageMouse"), QStringLiteral("<string>mousedown</string><number>2</number>")));
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(recorder.events.isEmpty());
    // Closes any menu the right press opened on the control, so it does not outlive the test.
    for (QMenu *menu : m_control.findChildren<QMenu *>())
        menu->hide();
}

TEST_F(MovieHost, LockedClicksRaiseTheEventsButNeverReachTheMovie)
{
    load();
    Recorder recorder;
    recorder.attach(m_control);
    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    // While locked, clicks still raise all three host events, but the page gets none of them.
    m_control.SetLockMouseClick(true);
    QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    EXPECT_EQ(recorder.events, (QStringList{"down 1 30 40", "up 1 30 40", "click"}));
    // The echo comes after any page call the locked click could have made, so the check below can
    // order by it.
    m_control.CallFunction(request(QStringLiteral("echo")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    m_control.SetLockMouseClick(false);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    // waitForCall took exactly this call, so no mouse call from the page came before it.
    EXPECT_EQ(m_taken, m_calls.indexOf(seen) + 1);
    // The first press the movie saw is the unlocked one, after the echo.
    EXPECT_GT(m_calls.indexOf(seen), m_calls.lastIndexOf(QRegularExpression(QStringLiteral("^<invoke name=\"echo\""))));
}

TEST_F(MovieHost, RightClickPopsTheHostMenuAtThePointer)
{
    load();
    QMenu menu;
    menu.addAction(QStringLiteral("Delete"));
    m_control.SetPopupMenu(&menu);
    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    // The menu stays hidden on the press and appears on the release, at the pointer's global
    // position.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(80, 90));
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(80, 90));
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), m_control.mapToGlobal(QPoint(80, 90)));
    menu.hide();
}

TEST_F(MovieHost, KeyDownMayChangeTheKeyTheMovieGets)
{
    load();
    QWidget *target = input();
    ASSERT_NE(target, nullptr);
    // Gives the control keyboard focus, so the key click reaches the page.
    m_control.Activate();
    QList<int> keys;
    QObject::connect(&m_control, &TShockwaveFlashEx::OnKeyDown,
                     [&](TShockwaveFlashEx *, int &key, Qt::KeyboardModifiers) {
                         keys.append(key);
                         if (key == Qt::Key_A)
                             key = Qt::Key_B;
                     });
    QTest::keyClick(target, Qt::Key_A);
    EXPECT_EQ(keys, QList<int>{Qt::Key_A});
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageKey"), &seen));
    EXPECT_EQ(seen, request(QStringLiteral("pageKey"), QStringLiteral("<string>b</string>")));
}

TEST_F(MovieHost, MouseEnteringAndLeavingTheControlRaisesEnterAndLeave)
{
    load();
    QStringList events;
    QObject::connect(&m_control, &TShockwaveFlashEx::OnMouseEnter,
                     [&](TShockwaveFlashEx *) { events.append(QStringLiteral("enter")); });
    QObject::connect(&m_control, &TShockwaveFlashEx::OnMouseLeave,
                     [&](TShockwaveFlashEx *) { events.append(QStringLiteral("leave")); });
    // Synthetic events sent to the control itself. Enter and leave are raised on the spot, in the
    // order the events arrive.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), m_control.mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(&m_control, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&m_control, &leave);
    EXPECT_EQ(events, (QStringList{"enter", "leave"}));
}

// On a real (virtual) X server: the control showing a movie, kept under artifacts/.
class MovieHostLook : public MovieHost
{
protected:
    void TearDown() override
    {
        // PlaysThePreviewBook changes the navigation template and the temporary folder, so both
        // are reset before the next test.
        FreeNavTemplate();
        SetTempDir(QString());
    }

    static void save(const QImage &image, const QString &name)
    {
        // Saves under TOVEX_ARTIFACT_DIR, creating the folder first. A failed save fails the
        // calling test.
        const QString artifacts = QString::fromLocal8Bit(qgetenv("TOVEX_ARTIFACT_DIR"));
        QDir().mkpath(artifacts);
        ASSERT_TRUE(image.save(artifacts + QLatin1Char('/') + name));
    }
};

// The preview of a two-page book as the preview command builds it, played by the book movie.
TEST_F(MovieHostLook, PlaysThePreviewBook)
{
    if (qEnvironmentVariableIsEmpty("TOVEX_ARTIFACT_DIR"))
        GTEST_SKIP() << "TOVEX_ARTIFACT_DIR is not set";
    QDir().mkpath(m_dir.filePath(QStringLiteral("sys")));
    // Points the temporary folder at sys inside the test folder, so the work folders and the built
    // book stay within it.
    SetTempDir(m_dir.filePath(QStringLiteral("sys")));
    ASSERT_TRUE(CreateWorkFolders());
    CopyPreviewRuntimeFiles();
    TFBProject project;
    TMBook book;
    book.pagewidth = 420;
    book.pageheight = 594;
    TMChapter *chapter = book.Chapters.Add();
    // Each page picture is saved in the pages folder and serves both as the page's print file and
    // as its one image element, at its full 420x594.
    for (int i = 0; i < 2; ++i) {
        const QString picture = GetPagesDir(true) + QStringLiteral("page%1.png").arg(i);
        QImage image(420, 594, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(200 + i * 40, 50, 245));
        QPainter painter(&image);
        painter.fillRect(40, 60, 340, 40, QColor(40, 60, 90));
        for (int line = 0; line < 12; ++line)
            painter.fillRect(40, 140 + line * 30, line % 4 == 3 ? 200 : 340, 10, QColor(150, 160, 175));
        painter.end();
        ASSERT_TRUE(image.save(picture));
        TMPage *page = chapter->Pages.Add();
        page->print = picture;
        auto element = std::make_unique<TMImg>(nullptr);
        element->SetSrc(picture);
        element->orgwd = 420;
        element->orght = 594;
        page->elem.Add(std::move(element));
    }
    // Builds the book the way the preview command does: runtime files first, then the book itself.
    TFlashMaker maker(project, book);
    maker.CopyRuntimeFiles();
    maker.BuildBook();

    m_control.resize(900, 640);
    // With a white background, blue equals red, so the pixel check below passes only once the page
    // picture covers that point.
    m_control.SetBackgroundColor(Qt::white);
    m_control.SetMovie(GetBookSwf(true));
    QString complete;
    ASSERT_TRUE(waitForCall(QStringLiteral("onMagazineComplete"), &complete))
        << m_calls.join(QLatin1Char('\n')).toStdString();
    // The book reports that it is complete with no arguments.
    EXPECT_EQ(complete, request(QStringLiteral("onMagazineComplete")));
    // The first page's picture, read from the work folder, comes to fill the middle of the control
    // (drawn some frames after the book reports it is complete).
    QImage image;
    QColor middle;
    const bool drawn = waitUntil([&] {
        image = m_control.grab().toImage();
        middle = image.pixelColor(image.width() / 2, image.height() * 4 / 5);
        // The point is in the middle, four fifths of the way down the control. It must be bluer
        // than red by more than 20 before the picture counts as drawn.
        return middle.blue() > middle.red() + 20;
    });
    // The shot is saved before the check, so a failed run still leaves the picture to look at.
    save(image, QStringLiteral("movie_host_preview.png"));
    EXPECT_TRUE(drawn) << middle.name().toStdString();
}

TEST_F(MovieHostLook, ShowsTheMovie)
{
    if (qEnvironmentVariableIsEmpty("TOVEX_ARTIFACT_DIR"))
        GTEST_SKIP() << "TOVEX_ARTIFACT_DIR is not set";
    load();
    // The echo shows that the page still answers after loading, before its drawing is checked.
    m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<string>shown</string>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    // The page is drawn, not an empty view: a white card on a blue-grey ground.
    QImage image;
    const bool drawn = waitUntil([&] {
        image = m_control.grab().toImage();
        const QColor corner = image.pixelColor(4, 4);
        // White at 78% across and half way down, with a corner that is not white and is bluer than
        // red, tells a drawn page from an empty view.
        return image.pixelColor(image.width() * 78 / 100, image.height() / 2) == QColor(Qt::white) &&
               corner != QColor(Qt::white) && corner.blue() > corner.red();
    });
    save(image, QStringLiteral("movie_host.png"));
    EXPECT_TRUE(drawn);
}

} // namespace
