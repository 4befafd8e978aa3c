// What a script reaches through quelvo-console beyond WebPage: members of references, frames
// worked through their documents, waits for loads and elements, and pictures of the page.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "support/loopbackserver.h"

namespace quelvo {
namespace {

// One running console, asked one request at a time.
class LiveConsole {
public:
    LiveConsole() {
        m_process.start(QUELVO_CONSOLE, {});
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    ~LiveConsole() {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        EXPECT_EQ(m_process.exitCode(), 0);
    }

    // The whole answer object; `extra` adds fields to the request.
    QJsonObject answer(const QString& op, const QJsonArray& args = {},
                       const QJsonObject& extra = {}) {
        QJsonObject request = extra;
        request["id"] = ++m_id;
        request["op"] = op;
        request["args"] = args;
        m_process.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(60000))
                return {};
        }
        const QJsonObject out = QJsonDocument::fromJson(m_process.readLine()).object();
        EXPECT_EQ(out["id"], m_id);
        return out;
    }
    QJsonValue ask(const QString& op, const QJsonArray& args = {}) {
        const QJsonObject out = answer(op, args);
        EXPECT_FALSE(out.contains("error"))
            << op.toStdString() << ": " << out["error"].toString().toStdString();
        return out["result"];
    }
    // Loads the page and binds to the browser's document.
    void open(const std::string& url) {
        ASSERT_EQ(ask("load", {QString::fromStdString(url)}), true);
        ASSERT_EQ(ask("Bind", {QJsonValue::Null, ask("browserWindow")}), true);
    }

private:
    QProcess m_process;
    int m_id = 0;
};

bool isRef(const QJsonValue& v) {
    return v.isObject() && v.toObject()["ref"].isString();
}

TEST(ConsoleScripts, FrameIsWorkedThroughItsDocument) {
    test::LoopbackServer server(test::fixturesDir("console"));
    LiveConsole c;
    c.open(server.url("/frames.html"));
    const QJsonValue frame = c.ask("GetFrame", {"inner", 0});
    ASSERT_TRUE(isRef(frame));
    EXPECT_EQ(c.ask("get", {frame, "NAME"}), "inner");
    const QJsonValue doc = c.ask("get", {frame, "document"});
    ASSERT_TRUE(isRef(doc));
    EXPECT_EQ(c.ask("get", {doc, "title"}), "inner");

    // Bound to the frame's document, WebPage works the frame as a page.
    ASSERT_EQ(c.ask("Bind", {doc}), true);
    EXPECT_EQ(c.ask("GetFieldValue", {"field", 0}), "start");
    EXPECT_EQ(c.ask("SetFieldValue", {"field", 0, "从框架"}), true);
    EXPECT_EQ(c.ask("ClickButton", {"press", 1}), true);
    EXPECT_EQ(c.ask("GetPageText", {"title"}), QString::fromUtf8("pressed 从框架"));

    // Members of an element: caseless, methods called with their arguments, generic values.
    const QJsonValue field = c.ask("GetElement", {"field", 0});
    ASSERT_TRUE(isRef(field));
    EXPECT_EQ(c.ask("put", {field, "Value", "x 😀"}), true);
    EXPECT_EQ(c.ask("get", {field, "VALUE"}), QString::fromUtf8("x 😀"));
    EXPECT_EQ(c.ask("get", {field, "maxLength"}), 12);
    EXPECT_EQ(c.ask("get", {field, "disabled"}), false);
    EXPECT_EQ(c.ask("call", {field, "getAttribute", "id"}), "field");
    EXPECT_EQ(c.ask("get", {field, "getattribute", "maxlength"}), "12");
    EXPECT_EQ(c.ask("call", {field, "setAttribute", "title", 3.5}), QJsonValue::Null);
    EXPECT_EQ(c.ask("get", {field, "title"}), "3.5");
    const QJsonValue form = c.ask("get", {field, "form"});
    ASSERT_TRUE(isRef(form));
    EXPECT_EQ(c.ask("call", {c.ask("get", {form, "elements"}), "item", 0}).toObject().size(), 1);
    // A method is named, not called, by the member read clients use for attributes.
    EXPECT_EQ(c.ask("member", {field, "Focus"}), QJsonValue(QJsonObject{{"method", "Focus"}}));
    EXPECT_EQ(c.ask("member", {field, "value"}), QString::fromUtf8("x 😀"));

    // Neutral results: a member the object lacks, a read-only one, an empty reference.
    EXPECT_EQ(c.ask("get", {field, "noSuchMember"}), QJsonValue::Null);
    EXPECT_EQ(c.ask("put", {field, "noSuchMember", 1}), false);
    EXPECT_EQ(c.ask("put", {field, "tagName", "P"}), false);
    EXPECT_EQ(c.ask("get", {QJsonObject{{"ref", QJsonValue::Null}}, "value"}), QJsonValue::Null);

    // The main page's document is the other one.
    const QJsonValue top = c.ask("get", {c.ask("get", {frame, "parent"}), "document"});
    EXPECT_EQ(c.ask("get", {c.ask("call", {top, "getElementById", "where"}), "innerText"}),
              "outer page");
}

// A page's own getters, methods and expandos live in the page's world; members are read in the
// bridge's, so a script's reads and calls reach the browser's members, never the page's.
TEST(ConsoleScripts, PageCannotForgeOrHijackMembers) {
    test::LoopbackServer server(test::fixturesDir("console"));
    LiveConsole c;
    c.open(server.url("/hostile.html"));
    const QJsonValue field = c.ask("GetElement", {"field", 0});
    ASSERT_TRUE(isRef(field));
    EXPECT_EQ(c.ask("get", {field, "value"}), "real");
    EXPECT_EQ(c.ask("member", {field, "value"}), "real");
    EXPECT_EQ(c.ask("call", {field, "focus"}), QJsonValue::Null);
    EXPECT_EQ(c.ask("call", {field, "click"}), QJsonValue::Null);
    EXPECT_EQ(c.ask("member", {field, "extra"}), QJsonValue::Null);
    EXPECT_EQ(c.ask("GetPageText", {"title"}), "hostile");
}

TEST(ConsoleScripts, MemberRequestsRefuseWhatTheyCannotPass) {
    LiveConsole c;
    const QJsonObject unknown{{"ref", "r999"}};
    const struct {
        const char* op;
        QJsonArray args;
        const char* message;
    } cases[] = {
        {"get", {unknown, "value"}, "unknown reference"},
        {"get", {QJsonValue::Null}, "argument 2 is missing"},
        {"put", {QJsonValue::Null, "value"}, "argument 3 is missing"},
        {"call", {QJsonValue::Null, "f", QJsonArray{1}}, "argument 3 must be a text, number"},
        {"call", {QJsonValue::Null, "f", QJsonObject{{"x", 1}}}, "argument 3 must be a text"},
        {"waitFor", {"x", 0, -5}, "argument 3 must be 0 to 600000 ms"},
        {"waitForLoad", {"soon"}, "argument 1 must be a 32-bit integer"},
        {"screenshot", {""}, "argument 1 must name a file"},
    };
    for (const auto& t : cases) {
        const QJsonObject out = c.answer(t.op, t.args);
        EXPECT_TRUE(out["error"].toString().contains(t.message))
            << t.op << ": " << QJsonDocument(out).toJson().toStdString();
    }
}

// A dropped reference rides with the next request: no line of its own, and it is gone after.
TEST(ConsoleScripts, ReleasesRideWithTheNextRequest) {
    test::LoopbackServer server(test::fixturesDir("console"));
    LiveConsole c;
    c.open(server.url("/frames.html"));
    const QJsonValue where = c.ask("GetElement", {"where", 0});
    ASSERT_TRUE(isRef(where));
    const QString name = where.toObject()["ref"].toString();
    const QJsonObject out =
        c.answer("GetPageText", {"title"}, {{"release", QJsonArray{name, "r12345"}}});
    EXPECT_EQ(out["result"], "outer");
    EXPECT_TRUE(
        c.answer("GetInnerText", {where})["error"].toString().contains("unknown reference"));
    EXPECT_TRUE(c.answer("wait", {0}, {{"release", "r1"}})["error"].toString().contains("release"));
}

TEST(ConsoleScripts, WaitForLoadFollowsTheNavigationARequestStarted) {
    test::LoopbackServer server(test::fixturesDir("console"));
    server.route("/slow.html", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return test::Response{200, "text/html; charset=utf-8", "<title>slow</title>"};
    });
    LiveConsole c;
    QElapsedTimer clock;
    const auto title = [&] {
        c.ask("Bind", {QJsonValue::Null, c.ask("browserWindow")});
        return c.ask("GetPageText", {"title"}).toString().toStdString();
    };

    // A link, a navigation a page timer starts later, and Navigate.
    c.open(server.url("/links.html"));
    EXPECT_EQ(c.ask("ClickLink", {"next", 0}), true);
    EXPECT_EQ(c.ask("waitForLoad", {30000}), true);
    EXPECT_EQ(title(), "next");
    c.open(server.url("/links.html"));
    EXPECT_EQ(c.ask("ClickLink", {"later", 0}), true);
    EXPECT_EQ(c.ask("waitForLoad", {30000}), true);
    EXPECT_EQ(title(), "next");
    EXPECT_EQ(c.ask("Navigate", {QString::fromStdString(server.url("/links.html"))}),
              QJsonValue::Null);
    EXPECT_EQ(c.ask("waitForLoad", {30000}), true);
    EXPECT_EQ(title(), "links");

    // Nothing navigates: false after the grace, long before the time given.
    EXPECT_EQ(c.ask("ClickLink", {"stay", 0}), true);
    clock.start();
    EXPECT_EQ(c.ask("waitForLoad", {30000}), false);
    EXPECT_LT(clock.elapsed(), 20000);
    // A load that finished before an earlier request is not waited for again.
    clock.start();
    EXPECT_EQ(c.ask("waitForLoad", {30000}), false);
    EXPECT_LT(clock.elapsed(), 20000);

    // A load that fails ends the wait at once.
    std::string gone;
    {
        test::LoopbackServer closed;
        gone = closed.url("/nothing.html");
    }
    clock.start();
    EXPECT_EQ(c.ask("Navigate", {QString::fromStdString(gone)}), QJsonValue::Null);
    EXPECT_EQ(c.ask("waitForLoad", {30000}), false);
    EXPECT_LT(clock.elapsed(), 20000);
    c.open(server.url("/links.html"));

    // A slow page: false while it is still coming, true once it has come.
    EXPECT_EQ(c.ask("ClickLink", {"slow", 0}), true);
    EXPECT_EQ(c.ask("waitForLoad", {100}), false);
    EXPECT_EQ(c.ask("waitForLoad", {30000}), true);
    EXPECT_EQ(title(), "slow");
}

TEST(ConsoleScripts, WaitForFindsAnElementATimerAdds) {
    test::LoopbackServer server(test::fixturesDir("console"));
    LiveConsole c;
    c.open(server.url("/late.html"));
    const QJsonValue late = c.ask("waitFor", {"late", 0, 30000});
    ASSERT_TRUE(isRef(late));
    EXPECT_EQ(c.ask("GetInnerText", {late}), "here at last");
    EXPECT_EQ(c.ask("waitFor", {"late", 0, 0}).toObject().size(), 1);  // there already

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(c.ask("waitFor", {"never", 0, 300}), QJsonValue::Null);
    EXPECT_GE(clock.elapsed(), 300);
}

TEST(ConsoleScripts, ScreenshotIsThePageAtTheControlsSize) {
    test::LoopbackServer server(test::fixturesDir("console"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LiveConsole c;
    c.open(server.url("/red.html"));
    const QString path = dir.filePath("页面.png");
    EXPECT_EQ(c.ask("screenshot", {path}), true);
    QImage image(path, "PNG");
    ASSERT_FALSE(image.isNull());
    // The page's viewport is the control: its size in pixels.
    const QJsonValue doc =
        c.ask("GetWindowDocument", {c.ask("FindBrowserWindow", {c.ask("browserWindow")})});
    const QJsonValue window = c.ask("get", {doc, "parentWindow"});
    EXPECT_EQ(image.size(), QSize(c.ask("get", {window, "innerWidth"}).toInt(),
                                  c.ask("get", {window, "innerHeight"}).toInt()));
    EXPECT_EQ(image.size(), QSize(1024, 768));
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(255, 0, 0));

    const QJsonObject refused = c.answer("screenshot", {dir.filePath("no/such/folder/x.png")});
    EXPECT_TRUE(refused["error"].toString().startsWith("cannot write"))
        << refused["error"].toString().toStdString();
    EXPECT_FALSE(QDir(dir.path()).exists("no"));
}

}  // namespace
}  // namespace quelvo
