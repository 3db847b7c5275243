/*
 * Tests the flash host's parts one at a time. They cover the mouse router, which turns each host
 * mouse message into movie events and decides whether the movie receives it, and the mapping from
 * Qt event types and buttons to those messages. They also cover the path checks that keep served
 * files inside a movie folder, the table that picks a host page for a movie file, the sandbox
 * switch, and the bridge that queues and parses calls between host and page. The routing test
 * passes the pressed flag returned by each step into the next, so each case is a sequence of
 * messages rather than a list of single ones.
 */
#include "app/flash/mouse_routing.h"
#include "app/flash/movie_bridge.h"
#include "app/flash/movie_scheme.h"

#include "common/error.h"
#include "common/paths.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using E = HostMouseEvent;
using M = HostMouseMessage;

// ---------------------------------------------------------------- mouse routing

struct RouteStep
{
    // One message fed to the router and what it must produce: the raised events, whether the movie
    // gets the message, and whether a popup menu is asked for; popupMenu defaults to false, so
    // most steps leave it out.
    M message;
    QList<E> events;
    bool toMovie;
    bool popupMenu = false;
};

// A named sequence of steps run under one settings value, starting with no button pressed.
struct RouteCase
{
    const char *name;
    MouseRouteSettings settings;
    QList<RouteStep> steps;
};

TEST(MouseRouting, EveryMessageRaisesItsEventsAndReachesTheMovieOrNot)
{
    // plain keeps the default settings; the braced values below set the settings' three fields by
    // position.
    const MouseRouteSettings plain;
    const MouseRouteSettings popup{false, false, true};
    const MouseRouteSettings menuAndPopup{true, false, true};
    const MouseRouteSettings locked{false, true, false};
    const MouseRouteSettings lockedWithMenu{true, true, true};
    // Some cases worth tracing: a Click is raised only on a left release that follows a left
    // press. A right press never reaches the movie unless the first settings field is on. With the
    // popup setting, only the first right release after a press asks for the popup. Locked
    // settings keep left and right button messages from the movie, while the events are still
    // raised and moves still pass. Wheel, middle button and right double click always reach the
    // movie.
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
    // pressed starts false for each case, so no case carries button state into the next.
    for (const RouteCase &c : cases) {
        bool pressed = false;
        for (int i = 0; i < c.steps.size(); ++i) {
            const RouteStep &step = c.steps[i];
            // The router sees the pressed state left by the previous step. That is why "left
            // release alone" raises MouseUp without Click, while the same message after LeftDown
            // also raises Click.
            const MouseRoute route = RouteMouseMessage(step.message, pressed, c.settings);
            // The failure text names the case and step index so a mismatch can be located in the
            // table.
            EXPECT_EQ(route.events, step.events) << c.name << ", step " << i;
            EXPECT_EQ(route.toMovie, step.toMovie) << c.name << ", step " << i;
            EXPECT_EQ(route.popupMenu, step.popupMenu) << c.name << ", step " << i;
            pressed = route.pressed;
        }
    }
}

// Checks MouseMessageFor for press, release and double click of each of the three buttons, plus
// move and wheel with no button; a back button press and a key press map to no message (nullopt).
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
    // Builds movie/pages/a b.txt inside the movie folder and secret.txt outside it. Three links
    // are added in the movie folder: link.txt to the outside file, up to the temporary root, and
    // inner.txt to the inside file.
    void SetUp() override
    {
        // Stops the test at once if the temporary directory could not be made, since every later
        // path depends on it.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("movie/pages"));
        writeFileBytes(root() + QStringLiteral("/pages/a b.txt"), "inside");
        writeFileBytes(m_dir.path() + QStringLiteral("/secret.txt"), "outside");
        QFile::link(m_dir.path() + QStringLiteral("/secret.txt"), root() + QStringLiteral("/link.txt"));
        QFile::link(m_dir.path(), root() + QStringLiteral("/up"));
        QFile::link(root() + QStringLiteral("/pages/a b.txt"), root() + QStringLiteral("/inner.txt"));
    }
    // The movie folder that the serving tests check paths against.
    QString root() const { return m_dir.path() + QStringLiteral("/movie"); }

    QTemporaryDir m_dir;
};

TEST_F(MovieFolder, ServesFilesInsideTheFolderAndNothingElse)
{
    // Every served case must resolve to this one canonical path, so dot segments and the inner
    // link collapse to the same answer. Folders, the empty path, missing files, climbing out with
    // .., links leading outside and absolute paths all give an empty string.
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

// AddSite returns a URL prefix for the site. Paths under /movie resolve in the movie folder and
// paths under /page in the page folder. %20 is decoded to a space, but encoded dot segments, an
// encoded slash and a doubled slash are refused.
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
    // A path with neither a /page nor a /movie prefix is refused.
    EXPECT_EQ(file(QStringLiteral("/page.html")), QString());
    // A site host the handler never added resolves to nothing.
    EXPECT_EQ(handler.FileForUrl(QUrl(QStringLiteral("tovex-movie://unknown/page/page.html"))), QString());
    // An unloaded control's site serves nothing.
    handler.SetSiteFolders(site, QString(), QString());
    EXPECT_EQ(file(QStringLiteral("/page/page.html")), QString());
    EXPECT_EQ(file(QStringLiteral("/movie/pages/a%20b.txt")), QString());
    // Giving the folders again makes the same site serve once more; after RemoveSite its URLs
    // resolve to nothing.
    handler.SetSiteFolders(site, m_dir.path(), root());
    EXPECT_NE(file(QStringLiteral("/page/page.html")), QString());
    handler.RemoveSite(site);
    EXPECT_EQ(file(QStringLiteral("/page/page.html")), QString());
}

// MoviePageFor maps a movie file name to a page folder and page. book.swf and PageEditor.swf get
// pages under the application's res folder, and unknown names get nullopt. RegisterMoviePage adds
// further names, which match without regard to case (Own.swf against own.SWF).
TEST(MoviePages, OurMoviesPlayOurPagesAndTestsRegisterTheirOwn)
{
    const QString res = AppDir() + QStringLiteral("res/");
    EXPECT_EQ(MoviePageFor(QStringLiteral("/work/TovexTemp/files/book.swf")),
              (TMoviePage{res, QStringLiteral("host/book.html")}));
    EXPECT_EQ(MoviePageFor(QStringLiteral("/work/TovexTemp/PageEditor.swf")),
              (TMoviePage{res, QStringLiteral("editor/index.html")}));
    EXPECT_EQ(MoviePageFor(QStringLiteral("/x/other.swf")), std::nullopt);
    // The host page must actually exist beside the application, not merely be named by the table.
    EXPECT_TRUE(QFileInfo::exists(res + QStringLiteral("host/book.html")));
    RegisterMoviePage(QStringLiteral("Own.swf"), TMoviePage{QStringLiteral("/pages/"), QStringLiteral("own.html")});
    EXPECT_EQ(MoviePageFor(QStringLiteral("/x/own.SWF")),
              (TMoviePage{QStringLiteral("/pages/"), QStringLiteral("own.html")}));
}

TEST(WebViewSandbox, SwitchedOffOnlyForTheSuperuser)
{
    // Both the host's own flag and the QTWEBENGINE_DISABLE_SANDBOX environment variable must
    // follow whether the effective user id is 0.
    EXPECT_EQ(MovieHostSandboxDisabled(), geteuid() == 0);
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0);
}

// ---------------------------------------------------------------- the bridge

TEST(MovieBridge, HoldsCallsUntilThePageIsReadyThenSendsThemInOrder)
{
    // Before ready, Send only queues. ready flushes the queue through deliver in send order, and
    // sends after it are delivered at once.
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
    // call parses the request and emits flashCall. A request that does not parse, or an exception
    // thrown by a handler, is reported through callFailed with a message instead of escaping.
    TMovieBridge bridge;
    QStringList calls;
    QStringList errors;
    QObject::connect(&bridge, &TMovieBridge::flashCall, [&](const QString &request) {
        if (request.contains(QLatin1String("fail")))
            throw TovexError(QStringLiteral("handler failed"));
        calls.append(request);
    });
    QObject::connect(&bridge, &TMovieBridge::callFailed, [&](const QString &message) { errors.append(message); });
    // Five texts that fail parsing: an unclosed element, an empty text, plain text, two root
    // elements and an undefined entity; none reaches the handler.
    for (const char *text : {"<invoke name=\"x\"><arguments>", "", "plain text", "<a/><b/>", "<a>&bad;</a>"})
        bridge.call(QString::fromUtf8(text));
    EXPECT_EQ(errors.size(), 5);
    EXPECT_TRUE(calls.isEmpty());
    // The handler throws for this name, and callFailed carries the exception's text unchanged.
    bridge.call(QStringLiteral("<invoke name=\"fail\"><arguments/></invoke>"));
    ASSERT_EQ(errors.size(), 6);
    EXPECT_EQ(errors.last(), "handler failed");
    const QString good =
        QStringLiteral("<invoke name=\"ok\" returntype=\"xml\"><arguments><number>1</number></arguments></invoke>");
    // A well-formed request reaches the handler as exactly the text passed to call.
    bridge.call(good);
    EXPECT_EQ(calls, QStringList{good});
}

} // namespace
