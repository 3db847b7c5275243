#include "app/flash/mouse_routing.h"
#include "app/flash/movie_bridge.h"
#include "app/flash/movie_scheme.h"
#include "app/flash/shockwave_flash.h"

#include "common/error.h"
#include "common/paths.h"
#include "engine/publish/preview_build.h"
#include "model/book.h"
#include "model/page_elements.h"
#include "model/project_settings.h"
#include "storage/nav_template.h"
#include "storage/toc_file.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using E = HostMouseEvent;
using M = HostMouseMessage;

// ---------------------------------------------------------------- mouse routing

struct RouteStep
{
    M message;
    QList<E> events;
    bool toMovie;
    bool popupMenu = false;
};

struct RouteCase
{
    const char *name;
    MouseRouteSettings settings;
    QList<RouteStep> steps;
};

TEST(MouseRouting, EveryMessageRaisesItsEventsAndReachesTheMovieOrNot)
{
    const MouseRouteSettings plain;
    const MouseRouteSettings popup{false, false, true};
    const MouseRouteSettings menuAndPopup{true, false, true};
    const MouseRouteSettings locked{false, true, false};
    const MouseRouteSettings lockedWithMenu{true, true, true};
    const RouteCase cases[] = {
        {"left click", plain, {{M::LeftDown, {E::MouseDown}, true}, {M::LeftUp, {E::MouseUp, E::Click}, true}}},
        {"move", plain, {{M::Move, {E::MouseMove}, true}}},
        {"left release alone", plain, {{M::LeftUp, {E::MouseUp}, true}}},
        {"double click",
         plain,
         {{M::LeftDown, {E::MouseDown}, true},
          {M::LeftUp, {E::MouseUp, E::Click}, true},
          {M::LeftDoubleClick, {}, true},
          {M::LeftUp, {E::MouseUp}, true}}},
        {"right click, no menu, no popup", plain, {{M::RightDown, {}, false}, {M::RightUp, {}, true}}},
        {"right click, no menu, popup", popup, {{M::RightDown, {}, false}, {M::RightUp, {}, true, true}}},
        {"right click, menu, popup", menuAndPopup, {{M::RightDown, {}, true}, {M::RightUp, {}, true, true}}},
        {"right release alone, popup", popup, {{M::RightUp, {}, true, false}}},
        {"second right release, popup",
         popup,
         {{M::RightDown, {}, false}, {M::RightUp, {}, true, true}, {M::RightUp, {}, true, false}}},
        {"right press, left release", plain, {{M::RightDown, {}, false}, {M::LeftUp, {E::MouseUp, E::Click}, true}}},
        {"right click, then left release alone",
         plain,
         {{M::RightDown, {}, false}, {M::RightUp, {}, true}, {M::LeftUp, {E::MouseUp}, true}}},
        {"locked left click",
         locked,
         {{M::LeftDown, {E::MouseDown}, false},
          {M::LeftUp, {E::MouseUp, E::Click}, false},
          {M::LeftDoubleClick, {}, false},
          {M::Move, {E::MouseMove}, true}}},
        {"locked right click", locked, {{M::RightDown, {}, false}, {M::RightUp, {}, false}}},
        {"locked right click, menu, popup", lockedWithMenu, {{M::RightDown, {}, true}, {M::RightUp, {}, false, true}}},
        {"wheel and middle button, locked",
         lockedWithMenu,
         {{M::Wheel, {}, true},
          {M::MiddleDown, {}, true},
          {M::MiddleUp, {}, true},
          {M::MiddleDoubleClick, {}, true},
          {M::RightDoubleClick, {}, true}}},
        {"middle press makes no click",
         plain,
         {{M::MiddleDown, {}, true}, {M::MiddleUp, {}, true}, {M::LeftUp, {E::MouseUp}, true}}},
    };
    for (const RouteCase &c : cases) {
        bool pressed = false;
        for (int i = 0; i < c.steps.size(); ++i) {
            const RouteStep &step = c.steps[i];
            const MouseRoute route = RouteMouseMessage(step.message, pressed, c.settings);
            EXPECT_EQ(route.events, step.events) << c.name << ", step " << i;
            EXPECT_EQ(route.toMovie, step.toMovie) << c.name << ", step " << i;
            EXPECT_EQ(route.popupMenu, step.popupMenu) << c.name << ", step " << i;
            pressed = route.pressed;
        }
    }
}

TEST(MouseRouting, QtEventsStandForTheMessages)
{
    struct Case
    {
        QEvent::Type type;
        Qt::MouseButton button;
        std::optional<M> message;
    };
    const Case cases[] = {
        {QEvent::MouseMove, Qt::NoButton, M::Move},
        {QEvent::Wheel, Qt::NoButton, M::Wheel},
        {QEvent::MouseButtonPress, Qt::LeftButton, M::LeftDown},
        {QEvent::MouseButtonRelease, Qt::LeftButton, M::LeftUp},
        {QEvent::MouseButtonDblClick, Qt::LeftButton, M::LeftDoubleClick},
        {QEvent::MouseButtonPress, Qt::RightButton, M::RightDown},
        {QEvent::MouseButtonRelease, Qt::RightButton, M::RightUp},
        {QEvent::MouseButtonDblClick, Qt::RightButton, M::RightDoubleClick},
        {QEvent::MouseButtonPress, Qt::MiddleButton, M::MiddleDown},
        {QEvent::MouseButtonRelease, Qt::MiddleButton, M::MiddleUp},
        {QEvent::MouseButtonDblClick, Qt::MiddleButton, M::MiddleDoubleClick},
        {QEvent::MouseButtonPress, Qt::BackButton, std::nullopt},
        {QEvent::KeyPress, Qt::NoButton, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MouseMessageFor(c.type, c.button), c.message) << int(c.type) << " " << int(c.button);
}

// ---------------------------------------------------------------- serving files

class MovieFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("movie/pages"));
        writeFileBytes(root() + QStringLiteral("/pages/a b.txt"), "inside");
        writeFileBytes(m_dir.path() + QStringLiteral("/secret.txt"), "outside");
        QFile::link(m_dir.path() + QStringLiteral("/secret.txt"), root() + QStringLiteral("/link.txt"));
        QFile::link(m_dir.path(), root() + QStringLiteral("/up"));
        QFile::link(root() + QStringLiteral("/pages/a b.txt"), root() + QStringLiteral("/inner.txt"));
    }
    QString root() const { return m_dir.path() + QStringLiteral("/movie"); }

    QTemporaryDir m_dir;
};

TEST_F(MovieFolder, ServesFilesInsideTheFolderAndNothingElse)
{
    const QString inside = QFileInfo(root() + QStringLiteral("/pages/a b.txt")).canonicalFilePath();
    const struct
    {
        const char *path;
        bool served;
    } cases[] = {
        {"pages/a b.txt", true},
        {"pages/../pages/a b.txt", true},
        {"./pages/a b.txt", true},
        {"inner.txt", true},
        {"pages", false},
        {"", false},
        {"missing.txt", false},
        {"../secret.txt", false},
        {"pages/../../secret.txt", false},
        {"link.txt", false},
        {"up/secret.txt", false},
        {"/etc/passwd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServedFilePath(root(), QString::fromUtf8(c.path)), c.served ? inside : QString()) << c.path;
}

TEST_F(MovieFolder, SiteServesThePageUnderPageAndTheMovieUnderMovie)
{
    writeFileBytes(m_dir.path() + QStringLiteral("/page.html"), "<p>");
    TMovieSchemeHandler handler;
    const QString site = handler.AddSite(m_dir.path(), root());
    const auto file = [&](const QString &path) { return handler.FileForUrl(QUrl(site + path)); };
    EXPECT_EQ(file(QStringLiteral("/movie/pages/a%20b.txt")),
              QFileInfo(root() + QStringLiteral("/pages/a b.txt")).canonicalFilePath());
    EXPECT_EQ(file(QStringLiteral("/page/page.html")),
              QFileInfo(m_dir.path() + QStringLiteral("/page.html")).canonicalFilePath());
    EXPECT_EQ(file(QStringLiteral("/movie/%2e%2e/secret.txt")), QString());
    EXPECT_EQ(file(QStringLiteral("/movie/..%2Fsecret.txt")), QString());
    EXPECT_EQ(file(QStringLiteral("/movie//etc/passwd")), QString());
    EXPECT_EQ(file(QStringLiteral("/page.html")), QString());
    EXPECT_EQ(handler.FileForUrl(QUrl(QStringLiteral("tovex-movie://unknown/page/page.html"))), QString());
    // An unloaded control's site serves nothing.
    handler.SetSiteFolders(site, QString(), QString());
    EXPECT_EQ(file(QStringLiteral("/page/page.html")), QString());
    EXPECT_EQ(file(QStringLiteral("/movie/pages/a%20b.txt")), QString());
    handler.SetSiteFolders(site, m_dir.path(), root());
    EXPECT_NE(file(QStringLiteral("/page/page.html")), QString());
    handler.RemoveSite(site);
    EXPECT_EQ(file(QStringLiteral("/page/page.html")), QString());
}

TEST(MoviePages, OurMoviesPlayOurPagesAndTestsRegisterTheirOwn)
{
    const QString res = AppDir() + QStringLiteral("res/");
    EXPECT_EQ(MoviePageFor(QStringLiteral("/work/TovexTemp/files/book.swf")),
              (TMoviePage{res, QStringLiteral("host/book.html")}));
    EXPECT_EQ(MoviePageFor(QStringLiteral("/work/TovexTemp/PageEditor.swf")),
              (TMoviePage{res, QStringLiteral("editor/index.html")}));
    EXPECT_EQ(MoviePageFor(QStringLiteral("/x/other.swf")), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(res + QStringLiteral("host/book.html")));
    RegisterMoviePage(QStringLiteral("Own.swf"), TMoviePage{QStringLiteral("/pages/"), QStringLiteral("own.html")});
    EXPECT_EQ(MoviePageFor(QStringLiteral("/x/own.SWF")),
              (TMoviePage{QStringLiteral("/pages/"), QStringLiteral("own.html")}));
}

TEST(WebViewSandbox, SwitchedOffOnlyForTheSuperuser)
{
    EXPECT_EQ(MovieHostSandboxDisabled(), geteuid() == 0);
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0);
}

// ---------------------------------------------------------------- the bridge

TEST(MovieBridge, HoldsCallsUntilThePageIsReadyThenSendsThemInOrder)
{
    TMovieBridge bridge;
    QStringList delivered;
    QObject::connect(&bridge, &TMovieBridge::deliver, [&](const QString &request) { delivered.append(request); });
    bridge.Send(QStringLiteral("<invoke name=\"a\"/>"));
    bridge.Send(QStringLiteral("<invoke name=\"b\"/>"));
    EXPECT_TRUE(delivered.isEmpty());
    bridge.ready();
    bridge.Send(QStringLiteral("<invoke name=\"c\"/>"));
    EXPECT_EQ(delivered, (QStringList{"<invoke name=\"a\"/>", "<invoke name=\"b\"/>", "<invoke name=\"c\"/>"}));
}

TEST(MovieBridge, MalformedRequestsAndFailingHandlersBecomeErrors)
{
    TMovieBridge bridge;
    QStringList calls;
    QStringList errors;
    QObject::connect(&bridge, &TMovieBridge::flashCall, [&](const QString &request) {
        if (request.contains(QLatin1String("fail")))
            throw TovexError(QStringLiteral("handler failed"));
        calls.append(request);
    });
    QObject::connect(&bridge, &TMovieBridge::callFailed, [&](const QString &message) { errors.append(message); });
    for (const char *text : {"<invoke name=\"x\"><arguments>", "", "plain text", "<a/><b/>", "<a>&bad;</a>"})
        bridge.call(QString::fromUtf8(text));
    EXPECT_EQ(errors.size(), 5);
    EXPECT_TRUE(calls.isEmpty());
    bridge.call(QStringLiteral("<invoke name=\"fail\"><arguments/></invoke>"));
    ASSERT_EQ(errors.size(), 6);
    EXPECT_EQ(errors.last(), "handler failed");
    const QString good =
        QStringLiteral("<invoke name=\"ok\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>");
    bridge.call(good);
    EXPECT_EQ(calls, QStringList{good});
}

// ---------------------------------------------------------------- the control with a real web view

// Runs the event loop until done() holds or ms have passed. (QTest::qWaitFor sleeps between rounds,
// which starves the web engine's tasks on this thread.)
bool waitUntil(const std::function<bool()> &done, int ms = 20000)
{
    bool satisfied = done();
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        satisfied = done();
        if (satisfied || clock.elapsed() > ms)
            loop.quit();
    });
    poll.start(2);
    if (!satisfied)
        loop.exec();
    return satisfied;
}

QString request(const QString &name, const QString &arguments = QString())
{
    return QStringLiteral("<invoke name=\"%1\" returntype=\"xml\"><arguments>%2</arguments></invoke>")
        .arg(name, arguments);
}

class MovieHost : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterMoviePage(QStringLiteral("echo.swf"),
                          TMoviePage{testDataPath(QStringLiteral("movie_host")), QStringLiteral("echo.html")});
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("files"));
        m_movie = m_dir.path() + QStringLiteral("/files/echo.swf");
        ASSERT_TRUE(QFile::copy(GetAppBookSwf(true), m_movie));
        writeFileBytes(m_dir.path() + QStringLiteral("/files/inside.txt"), "inside text");
        writeFileBytes(m_dir.path() + QStringLiteral("/outside.txt"), "outside text");
        QFile::link(m_dir.path() + QStringLiteral("/outside.txt"), m_dir.path() + QStringLiteral("/files/link.txt"));
        m_control.resize(420, 300);
        m_control.show();
        QObject::connect(&m_control, &TShockwaveFlashEx::FlashCall, [this](const QString &r) { m_calls.append(r); });
    }

    // Loads the movie and waits for the page's first call.
    void load()
    {
        m_control.SetMovie(m_movie);
        ASSERT_TRUE(waitForCall(QStringLiteral("loaded")));
    }

    // Waits until a call of that name arrives (after those already taken) and takes the calls up to it.
    bool waitForCall(const QString &name, QString *found = nullptr)
    {
        const QString start = QStringLiteral("<invoke name=\"%1\"").arg(name);
        const bool arrived = waitUntil(
            [&] {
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
        return arrived;
    }

    QWidget *input()
    {
        if (!waitUntil([&] { return m_control.view()->focusProxy() != nullptr; }, 10000))
            return nullptr;
        return m_control.view()->focusProxy();
    }

    QTemporaryDir m_dir;
    QString m_movie;
    TShockwaveFlashEx m_control;
    QStringList m_calls;
    qsizetype m_taken = 0;
};

TEST_F(MovieHost, CallsAreEchoedUnchangedAndCallsBeforeReadyArriveInOrder)
{
    m_control.SetMovie(m_movie);
    EXPECT_TRUE(m_control.MovieLoaded());
    EXPECT_FALSE(m_control.MovieReady());
    const QStringList sent = {
        request(QStringLiteral("echo"), QStringLiteral("<number>1</number>")),
        request(QStringLiteral("echo"), QStringLiteral("<string>a &lt;b&gt; &amp; \"c\"</string><number>-20</number>")),
        request(QStringLiteral("echo")),
        request(QStringLiteral("echo"), QStringLiteral("<string>\u00e9l\u00e9ment</string><string></string>")),
    };
    for (const QString &r : sent)
        m_control.CallFunction(r);
    QString loaded;
    ASSERT_TRUE(waitForCall(QStringLiteral("loaded"), &loaded));
    EXPECT_EQ(loaded, request(QStringLiteral("loaded"),
                              QStringLiteral("<string>%1/movie/</string>")
                                  .arg(QUrl(m_control.view()->url()).adjusted(QUrl::RemovePath).toString())));
    for (const QString &r : sent) {
        QString echoed;
        ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
        EXPECT_EQ(echoed, r);
    }
    EXPECT_TRUE(m_control.MovieReady());
    m_control.CallFunction(sent[1]);
    QString echoed;
    ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
    EXPECT_EQ(echoed, sent[1]);
}

TEST_F(MovieHost, UnloadsAndReloads)
{
    load();
    for (const char *none : {"none.swf", "None.swf"}) {
        m_control.SetMovie(QString::fromLatin1(none));
        EXPECT_EQ(m_control.Movie(), none);
        EXPECT_FALSE(m_control.MovieLoaded());
        EXPECT_FALSE(QFileInfo::exists(m_control.Movie()));
        EXPECT_THROW(m_control.CallFunction(request(QStringLiteral("echo"))), TovexError);
        m_control.SetMovie(m_movie);
        EXPECT_EQ(m_control.Movie(), m_movie);
        ASSERT_TRUE(waitForCall(QStringLiteral("loaded")));
        m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<number>7</number>")));
        QString echoed;
        ASSERT_TRUE(waitForCall(QStringLiteral("echo"), &echoed));
        EXPECT_EQ(echoed, request(QStringLiteral("echo"), QStringLiteral("<number>7</number>")));
    }
    m_control.SetMovie(m_dir.path() + QStringLiteral("/files/missing.swf"));
    EXPECT_FALSE(m_control.MovieLoaded());
    EXPECT_THROW(m_control.CallFunction(request(QStringLiteral("echo"))), TovexError);
}

TEST_F(MovieHost, ServesTheMovieFolderAndRefusesEverythingOutsideIt)
{
    load();
    const QString folder = m_dir.path() + QStringLiteral("/files/");
    m_control.CallFunction(request(QStringLiteral("fetch"), QStringLiteral("<string>inside.txt</string>")));
    QString answer;
    ASSERT_TRUE(waitForCall(QStringLiteral("fetched"), &answer));
    EXPECT_EQ(answer, request(QStringLiteral("fetched"),
                              QStringLiteral("<string>inside.txt</string><string>inside text</string>")));
    m_control.CallFunction(
        request(QStringLiteral("fetch"), QStringLiteral("<string>%1inside.txt</string>").arg(folder)));
    ASSERT_TRUE(waitForCall(QStringLiteral("fetched"), &answer));
    EXPECT_TRUE(answer.contains(QLatin1String("<string>inside text</string>"))) << answer.toStdString();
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
    bridge->call(QStringLiteral("<invoke name=\"x\"><arguments>"));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(m_calls.size(), before);
}

TEST_F(MovieHost, BookMoviePlaysTheViewerWhichReportsABookItCannotOpen)
{
    const QString book = m_dir.path() + QStringLiteral("/files/book.swf");
    ASSERT_TRUE(QFile::copy(GetAppBookSwf(true), book));
    m_control.SetMovie(book);
    QString error;
    ASSERT_TRUE(waitForCall(QStringLiteral("flash_error"), &error));
    EXPECT_TRUE(error.startsWith(
        request(QStringLiteral("flash_error"), QStringLiteral("<string>The book could not be opened</string><string>"))
            .chopped(int(qstrlen("</arguments></invoke>")))))
        << error.toStdString();
}

struct Recorder
{
    QStringList events;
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
    EXPECT_EQ(recorder.events, (QStringList{"down 1 50 60", "up 1 50 60", "click"}));
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen,
              request(QStringLiteral("pageMouse"), QStringLiteral("<string>mousedown</string><number>0</number>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen, request(QStringLiteral("pageMouse"), QStringLiteral("<string>mouseup</string><number>0</number>")));

    // The movie's own menu is off: the right press never reaches it; right then left makes no click.
    recorder.events.clear();
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(12, 12));
    EXPECT_EQ(recorder.events, (QStringList{"up 1 12 12"}));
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
    m_control.SetMenu(true);
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
    EXPECT_EQ(seen,
              request(QStringLiteral("pageMouse"), QStringLiteral("<string>mousedown</string><number>2</number>")));
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(recorder.events.isEmpty());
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
    m_control.SetLockMouseClick(true);
    QTest::mouseClick(target, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    EXPECT_EQ(recorder.events, (QStringList{"down 1 30 40", "up 1 30 40", "click"}));
    m_control.CallFunction(request(QStringLiteral("echo")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    m_control.SetLockMouseClick(false);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(30, 40));
    QString seen;
    ASSERT_TRUE(waitForCall(QStringLiteral("pageMouse"), &seen));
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
        FreeTocXml();
        FreeNavTemplate();
        SetTempDir(QString());
    }

    static void save(const QImage &image, const QString &name)
    {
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
    SetTempDir(m_dir.filePath(QStringLiteral("sys")));
    ASSERT_TRUE(CreateWorkFolders());
    CopyPreviewRuntimeFiles();
    TFBProject project;
    TMBook book;
    book.pagewidth = 420;
    book.pageheight = 594;
    TMChapter *chapter = book.Chapters.Add();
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
    TFlashMaker maker(project, book);
    maker.CopyRuntimeFiles();
    maker.BuildBook();

    m_control.resize(900, 640);
    m_control.SetBackgroundColor(Qt::white);
    m_control.SetMovie(GetBookSwf(true));
    QString complete;
    ASSERT_TRUE(waitForCall(QStringLiteral("onMagazineComplete"), &complete))
        << m_calls.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(complete, request(QStringLiteral("onMagazineComplete")));
    QTest::qWait(800);
    const QImage image = m_control.grab().toImage();
    save(image, QStringLiteral("movie_host_preview.png"));
    // The first page's picture, read from the work folder, fills the middle of the control.
    const QColor middle = image.pixelColor(image.width() / 2, image.height() * 4 / 5);
    EXPECT_GT(middle.blue(), middle.red() + 20) << middle.name().toStdString();
}

TEST_F(MovieHostLook, ShowsTheMovie)
{
    if (qEnvironmentVariableIsEmpty("TOVEX_ARTIFACT_DIR"))
        GTEST_SKIP() << "TOVEX_ARTIFACT_DIR is not set";
    load();
    m_control.CallFunction(request(QStringLiteral("echo"), QStringLiteral("<string>shown</string>")));
    ASSERT_TRUE(waitForCall(QStringLiteral("echo")));
    QTest::qWait(300);
    const QImage image = m_control.grab().toImage();
    save(image, QStringLiteral("movie_host.png"));
    // The page is drawn, not an empty view: a white card on a blue-grey ground.
    EXPECT_EQ(image.pixelColor(image.width() * 78 / 100, image.height() / 2), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(4, 4), QColor(Qt::white));
    EXPECT_GT(image.pixelColor(4, 4).blue(), image.pixelColor(4, 4).red());
}

} // namespace
