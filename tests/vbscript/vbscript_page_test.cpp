// VBScript through RunScript on a real page: the state each script leaves, and scripts outside
// the subset that change nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineScript>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "support/wait.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// Each test starts with the page bound to vb.html, and runCase reloads state.html and binds again
// for every table case. Cases therefore never see the state that an earlier case left behind.
class VbscriptTest : public test::BrowserTest {
protected:
    VbscriptTest() : BrowserTest("vbscript") {}
    void SetUp() override {
        BrowserTest::SetUp();
        // The binding must follow the load, since it takes the document the host window shows at
        // that moment. An ASSERT inside SetUp stops the test before its body runs.
        ASSERT_TRUE(load("vb.html"));
        ASSERT_TRUE(page.Bind(std::nullopt, win::handleOf(m_host.get())));
    }
    // Reads the title through the bound WebPage rather than the browser, so each check sees what a
    // script left, as the binding reports it.
    std::string pageTitle() { return page.GetPageText("title"_t).toUtf8(); }

    // Runs `code` in the page's own world and gives its value.
    QVariant pageValue(const QString& code) {
        // runJavaScript answers asynchronously: the callback stores the value and sets done, and
        // waitFor keeps the event loop turning until then. If it times out, the failure names the
        // code and an empty QVariant is returned.
        bool done = false;
        QVariant value;
        // MainWorld is the page's own script world, the one where translated scripts define their
        // functions and globals, so "before", "after" and "expect" code sees them.
        m_browser->page()->runJavaScript(code, QWebEngineScript::MainWorld, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        EXPECT_TRUE(test::waitFor([&] { return done; })) << code.toStdString();
        return value;
    }

    // One case of the translator's tables (tests/vbscript/translate.test.mjs), on a real page.
    void runCase(const QJsonObject& c) {
        SCOPED_TRACE(c["name"].toString().toStdString());
        // A fresh load for every case gives each table case the same starting state; the binding
        // is renewed because a navigation replaces the document.
        ASSERT_TRUE(load("state.html"));
        ASSERT_TRUE(page.Bind(std::nullopt, win::handleOf(m_host.get())));
        // Fixed order: "before" JavaScript, each "vbs" script in turn, "after" JavaScript, a
        // "then" VBScript, and only then the checks.
        if (c.contains("before"))
            pageValue(c["before"].toString());
        // "vbs" may be one string or an array of strings; a single string becomes a one-element
        // array, so both shapes take the same loop.
        const QJsonArray scripts =
            c["vbs"].isArray() ? c["vbs"].toArray() : QJsonArray{c["vbs"].toString()};
        for (const QJsonValue& script : scripts)
            page.RunScript(Text::fromUtf8(script.toString().toStdString()));
        if (c.contains("after"))
            pageValue(c["after"].toString());
        if (c.contains("then"))
            page.RunScript(Text::fromUtf8(c["then"].toString().toStdString()));
        const QJsonObject expect = c["expect"].toObject();
        // Each key of "expect" is a JavaScript expression evaluated in the page, and the JSON type
        // of its value picks the comparison.
        for (auto it = expect.begin(); it != expect.end(); ++it) {
            const QVariant actual = pageValue(it.key());
            const QJsonValue wanted = it.value();
            const std::string what = it.key().toStdString();
            // A JSON number accepts any value convertible to double and compares exactly. A Bool
            // or String demands that exact QMetaType, so the text "true" fails where true is
            // wanted.
            if (wanted.isDouble()) {
                EXPECT_TRUE(actual.canConvert<double>()) << what;
                EXPECT_EQ(actual.toDouble(), wanted.toDouble()) << what;
            } else if (wanted.isBool()) {
                EXPECT_EQ(actual.typeId(), QMetaType::Bool) << what;
                EXPECT_EQ(actual.toBool(), wanted.toBool()) << what;
            } else {
                EXPECT_EQ(actual.typeId(), QMetaType::QString) << what;
                EXPECT_EQ(actual.toString(), wanted.toString()) << what;
            }
        }
    }

    // Reads a case table from the vbscript fixtures folder. A failed open is only recorded as
    // non-fatal, and an unreadable file yields an empty array, which
    // TranslatorTablesHoldOnARealPage stops on.
    static QJsonArray cases(const char* file) {
        QFile f(QString::fromStdString(test::fixturesDir("vbscript") + "/" + file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return QJsonDocument::fromJson(f.readAll()).array();
    }

    WebPage page;
};

struct ScriptCase {
    const char* script;
    const char* title;  // the title the script leaves
};

// "say ""hi""" shows doubled quotes becoming one quote, and "3,1,2" shows 2.5 rounded to 2 before
// integer division. The last case shows that Rem, the " _" continuation and a ' tail comment are
// accepted.
TEST_F(VbscriptTest, ScriptsLeaveTheirState) {
    const ScriptCase cases[] = {
        {"Document.Title = \"vb title\"", "vb title"},
        {"document.TITLE = \"say \"\"hi\"\"\"", "say \"hi\""},
        {"Document.Title = (7 \\ 2) & \",\" & (7 Mod 3) & \",\" & (2.5 \\ 1)", "3,1,2"},
        {"If 1 < 2 Then Document.Title = \"yes\" Else Document.Title = \"no\"", "yes"},
        {"Dim i, s\nFor i = 3 To 1 Step -1: s = s & i: Next\nDocument.Title = s", "321"},
        {"Dim n\nn = 0\nDo While n < 4\n  n = n + 1\nLoop\nDocument.Title = CStr(n) & Len(\"abc\")",
         "43"},
        {"Function Twice(x)\n  Twice = x * 2\nEnd Function\nDocument.Title = twice(21)", "42"},
        {"Rem a comment\nDocument.Title = UCase(Left(\"hello\", 2)) _\n  & Mid(\"abcdef\", 3, 2) ' "
         "tail",
         "HEcd"},
    };
    // All cases run in turn on one page, and each one sets the title. A script that ran nothing
    // would leave the previous case's title and fail the check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        page.RunScript(Text::fromUtf8(c.script));
        EXPECT_EQ(pageTitle(), c.title);
    }
}

// Values leave VBScript as VBScript writes them: text members get CStr's spelling, a page
// function gets the number CStr shows, and a Boolean member still gets a Boolean.
TEST_F(VbscriptTest, ValuesReachThePageAsVbscriptConvertsThem) {
    // "0.3" and "0.333333333333333" show 15 significant digits, so 0.1 + 0.2 does not keep the
    // binary tail. 2 ^ 60 is written in E notation.
    const ScriptCase cases[] = {
        {"Document.Title = 0.1 + 0.2", "0.3"},
        {"Document.Title = Not True", "False"},
        {"Document.Title = 1 / 3", "0.333333333333333"},
        {"Document.Title = 2 ^ 60", "1.15292150460685E+18"},
        {"echo 0.1 + 0.2", "number 0.3"},
        {"echo 7", "number 7"},
        {"Document.getElementById(\"box\").Checked = False\nDocument.Title = \"unchecked\"",
         "unchecked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        page.RunScript(Text::fromUtf8(c.script));
        EXPECT_EQ(pageTitle(), c.title);
    }
    // The Boolean reached the checkbox as false. The text "False" would have been truthy and left
    // it checked.
    EXPECT_EQ(pageValue("document.getElementById('box').checked"), QVariant(false));
}

// The translator's own tables run on a stand-in page under Node; here they run where the
// translated scripts really run: a browser page with real elements, prototypes and builtins.
TEST_F(VbscriptTest, TranslatorTablesHoldOnARealPage) {
    // Both tables must be non-empty, so an unreadable or empty file fails here instead of passing
    // with no cases.
    for (const char* file : {"state_cases.json", "tamper_cases.json"}) {
        const QJsonArray table = cases(file);
        ASSERT_FALSE(table.isEmpty()) << file;
        for (const QJsonValue& c : table)
            runCase(c.toObject());
    }
}

TEST_F(VbscriptTest, LoopFillsAList) {
    // i is joined by & into the markup on each pass, so three passes leave three items in order.
    page.RunScript(
        "Dim i, list\nSet list = Document.getElementById(\"list\")\n"
        "For i = 1 To 3\n  list.innerHTML = list.innerHTML & \"<li>\" & i & \"</li>\"\nNext"_t);
    dom::Ref list = page.GetElement("list"_t, 0);
    EXPECT_EQ(page.GetInnerHtml(list).toUtf8(), "<li>1</li><li>2</li><li>3</li>");
}

TEST_F(VbscriptTest, SubBecomesAPageFunctionThatHandlersCall) {
    // The Sub becomes a page function that the fixture's button handler can reach by name; the
    // click shows it was defined globally.
    page.RunScript("Sub Greet()\n  Document.Title = \"greeted\"\nEnd Sub"_t);
    ASSERT_TRUE(page.ClickButton("greet"_t, 0));
    EXPECT_EQ(pageTitle(), "greeted");
}

TEST_F(VbscriptTest, MsgBoxIsThePageAlertAndSilencedDialogsShowNothing) {
    page.RunScript("MsgBox \"hello \" & 1"_t);
    // dialogs holds each dialog the fixture recorded, as kind and text.
    EXPECT_EQ(dialogs, std::vector<std::string>{"alert:hello 1"});
    dialogs.clear();
    page.SilenceDialogs();
    // Once dialogs are silenced, MsgBox shows nothing, yet the rest of the same line still runs,
    // as the title "after" shows.
    page.RunScript("MsgBox \"quiet\": Document.Title = \"after\""_t);
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(pageTitle(), "after");
}

// Each script sets "half" before or after an unsupported or broken part. A title still "start"
// shows that the whole script was refused, not run up to the break.
TEST_F(VbscriptTest, ScriptsOutsideTheSubsetOrBrokenRunNothing) {
    const char* scripts[] = {
        "Document.Title = \"half\"\nSelect Case 1\nCase 1\nEnd Select",
        "On Error Resume Next\nDocument.Title = \"half\"",
        "Document.Title = \"half\"\nIf 1 Then",
        "Document.Title = \"half",
        "Document.Title = \"half\"\nx = ",
        "Class Thing\nEnd Class\nDocument.Title = \"half\"",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        page.RunScript(Text(script));
        EXPECT_EQ(pageTitle(), "start");
    }
}

// With no language given, VBScript runs. "vbs", "JScript" and "ECMAScript" are accepted, while
// "Python" and an empty Text run nothing, so the title stays "ecma".
TEST_F(VbscriptTest, DefaultLanguageIsVbscriptAndOthersAreNamedAsGiven) {
    page.RunScript("Document.Title = \"vb\""_t);
    EXPECT_EQ(pageTitle(), "vb");
    page.RunScript("document.title = 'js';"_t, "JScript"_t);
    EXPECT_EQ(pageTitle(), "js");
    page.RunScript("Document.Title = \"vbs\""_t, "vbs"_t);
    EXPECT_EQ(pageTitle(), "vbs");
    page.RunScript("document.title = 'ecma';"_t, "ECMAScript"_t);
    EXPECT_EQ(pageTitle(), "ecma");
    page.RunScript("document.title = 'nothing';"_t, "Python"_t);
    page.RunScript("document.title = 'nothing';"_t, Text());
    EXPECT_EQ(pageTitle(), "ecma");
}

}  // namespace
}  // namespace quelvo
