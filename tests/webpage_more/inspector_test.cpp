// The page inspector: marks and numbers per pass, appended marks, and windows without a page.
#include <gtest/gtest.h>

#include <QWebEngineScript>

#include <functional>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "support/wait.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

class InspectorTest : public test::BrowserTest {
protected:
    InspectorTest() : BrowserTest("webpage_more") {}

    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(load("inspect.html"));
        doc = document();
    }

    std::string read(const char* id, const char* member) {
        return dom::getText(byId(doc, id), member).toUtf8();
    }

    // What a script in the page's own world gives, as text.
    std::string pageValue(const char* code) {
        std::string value = "no answer";
        bool done = false;
        m_browser->page()->runJavaScript(QString::fromUtf8(code), QWebEngineScript::MainWorld,
                                         [&](const QVariant& v) {
                                             value = v.toString().toStdString();
                                             done = true;
                                         });
        test::waitFor([&] { return done; });
        return value;
    }

    dom::Ref doc;
    WebPage page;
};

struct Mark {
    const char* id;
    const char* member;
    const char* once;  // after one run
};

// Every pass, with the numbering each pass keeps for itself.
const Mark kMarks[] = {
    {"l1", "innerText", "One[链接1]"},
    {"l1", "title", "[第 1 个链接]"},
    {"l2", "innerText", "Two[链接2]"},  // an anchor without an address is a link too
    {"l2", "title", "Home[第 2 个链接]"},
    {"pic", "title", "[第 1 个图片]"},
    {"f", "value", ""},  // a form has no value to write the mark into: only its title is marked
    {"f", "title", "[第 1 个表单]"},
    {"t1", "value", "a[文本框1]"},
    {"t1", "title", "[第 1 个文本框]"},
    {"p1", "value", "[密码框1]"},
    {"p1", "title", "[第 1 个密码框]"},
    {"t2", "value", "b[文本框2]"},
    {"t2", "title", "[第 2 个文本框]"},
    {"area", "value", "abc[多行文本框1]"},
    {"area", "title", "[第 1 个多行文本框]"},
    {"sub", "value", "Go[提交按钮1]"},
    {"res", "value", "[重置按钮1]"},
    {"res", "title", "[第 1 个重置按钮]"},
    {"file", "value", ""},  // a file box refuses a written value; its title still gets the mark
    {"file", "title", "[第 1 个文件框]"},
    {"imgButton", "value", "[图形按钮1]"},
    {"imgButton", "title", "[第 1 个图形按钮]"},
    {"ib", "value", "B[按钮1]"},
    {"ib", "title", "[第 1 个按钮]"},
    {"b1", "value", "[Button1]"},  // numbered among button elements, not with input buttons
    {"b1", "title", "[第 1 个Button]"},
    {"r1", "value", "x[单选框1]"},
    {"c1", "value", "y[复选框1]"},
    {"c1", "title", "[第 1 个复选框]"},
    {"sel", "title", "[第 1 个组合框]"},
    {"h1", "value", "h[隐藏表单1]"},
    {"h1", "title", "[第 1 个隐藏表单]"},
    {"odd", "title", ""},  // a type none of the passes names
};

TEST_F(InspectorTest, MarksEveryKindWithItsOwnNumbering) {
    page.InspectPage(m_browser->documentWindow());
    for (const Mark& mark : kMarks) {
        SCOPED_TRACE(std::string(mark.id) + "." + mark.member);
        EXPECT_EQ(read(mark.id, mark.member), mark.once);
    }
    // The link mark is red text inside the link.
    dom::Ref font = dom::callObject(
        dom::getObject(byId(doc, "l1"), "getElementsByTagName", {"font"_t}), "item", {0.0});
    EXPECT_EQ(dom::getText(font, "color").bytes(), "#FF0000");
    EXPECT_EQ(dom::getText(font, "innerText").toUtf8(), "[链接1]");
    // The select's value was written "[组合框1]", which no option bears.
    EXPECT_EQ(dom::getNumber(byId(doc, "sel"), "selectedIndex"), -1.0);
}

TEST_F(InspectorTest, ASecondRunAppendsASecondSetOfMarks) {
    page.InspectPage(m_browser->documentWindow());
    page.InspectPage(m_browser->documentWindow());
    EXPECT_EQ(read("l2", "innerText"), "Two[链接2][链接2]");
    EXPECT_EQ(read("l2", "title"), "Home[第 2 个链接][第 2 个链接]");
    EXPECT_EQ(read("t2", "value"), "b[文本框2][文本框2]");
    EXPECT_EQ(read("area", "value"), "abc[多行文本框1][多行文本框1]");
    EXPECT_EQ(read("pic", "title"), "[第 1 个图片][第 1 个图片]");
}

TEST_F(InspectorTest, ValuesOfAnyContentAndKindAreReadAsASingleReadWould) {
    // A separator-like control character and characters outside GBK inside a title; a form,
    // which has no value of its own, gets none made up by its mark.
    dom::Ref link = byId(doc, "l1");
    ASSERT_TRUE(dom::put(link, "title", "a\x01b\x01\x01c 😀"_t));
    dom::Ref form = byId(doc, "f");
    ASSERT_FALSE(dom::put(form, "value", 2.5));
    page.InspectPage(m_browser->documentWindow());
    EXPECT_EQ(read("l1", "title"), "a\x01b\x01\x01c 😀[第 1 个链接]");
    EXPECT_EQ(read("f", "value"), "");
    EXPECT_EQ(read("f", "title"), "[第 1 个表单]");
    EXPECT_EQ(read("l2", "title"), "Home[第 2 个链接]");
}

// Marking a link rewrites its content, which re-creates a link nested in it: the new inner link
// is the one marked, as it is the one the collection holds when its turn comes.
TEST_F(InspectorTest, MarksInPageOrderSoARecreatedInnerLinkIsMarked) {
    m_server.route(
        "/nested.html",
        test::Response{200, "text/html; charset=utf-8",
                       "<!DOCTYPE html><meta charset=\"utf-8\"><title>nested</title>"
                       "<a id=\"outer\" href=\"#o\">Outer </a><a id=\"after\" href=\"#a\">After</a>"
                       "<script>const inner = document.createElement('a');"
                       "inner.id = 'inner'; inner.href = '#i'; inner.textContent = 'Inner';"
                       "document.getElementById('outer').appendChild(inner);</script>"});
    ASSERT_TRUE(load("nested.html"));
    doc = document();
    dom::Ref oldInner = byId(doc, "inner");
    ASSERT_EQ(dom::getText(oldInner, "innerText").toUtf8(), "Inner");
    page.InspectPage(m_browser->documentWindow());
    // The element that was there before the outer link's rewrite is out of the page, unmarked.
    EXPECT_FALSE(dom::getText(oldInner, "isConnected").empty());
    EXPECT_EQ(dom::getNumber(oldInner, "isConnected"), 0.0);
    EXPECT_EQ(read("inner", "title"), "[第 2 个链接]");
    EXPECT_EQ(read("inner", "innerText"), "Inner[链接2]");
    EXPECT_EQ(read("outer", "title"), "[第 1 个链接]");
    EXPECT_EQ(read("outer", "innerText"), "Outer Inner[链接2][链接1]");
    EXPECT_EQ(read("after", "innerText"), "After[链接3]");
    EXPECT_EQ(read("after", "title"), "[第 3 个链接]");
}

// The marks are appended in the page: characters the native text type cannot hold (an unpaired
// surrogate, an unmapped private-use character) stay as they were instead of turning into "?".
TEST_F(InspectorTest, KeepsCharactersTheNativeTextCannotHold) {
    pageValue(
        "document.getElementById('l1').title = 'a\\ud800b\\ue78ec';"
        "document.getElementById('t1').value = 'x\\udc00';");
    page.InspectPage(m_browser->documentWindow());
    EXPECT_EQ(pageValue("String(document.getElementById('l1').title === "
                        "'a\\ud800b\\ue78ec[第 1 个链接]')"),
              "true");
    EXPECT_EQ(pageValue("String(document.getElementById('t1').value === 'x\\udc00[文本框1]')"),
              "true");
}

// The links' pass done by a plain loop in the page over the live collection, item by item.
const char* kPlainLinkPass = R"((() => {
  const links = document.getElementsByTagName('a');
  const n = links.length;
  for (let i = 0; i < n; i++) {
    const el = links.item(i);
    if (!el) continue;
    el.innerHTML = el.innerHTML + '<FONT color=#FF0000>[链接' + (i + 1) + ']</FONT>';
    el.title = el.title + '[第 ' + (i + 1) + ' 个链接]';
  }
  return document.body.innerHTML;
})())";

// A page whose own script answers the rewrite of one link by adding a link in front of all and
// removing a later one: the marks land as the plain loop over the live collection puts them.
TEST_F(InspectorTest, MarksAsAPlainLoopDoesWhenThePageChangesItselfMeanwhile) {
    m_server.route(
        "/restless.html",
        test::Response{200, "text/html; charset=utf-8",
                       "<!DOCTYPE html><meta charset=\"utf-8\"><title>restless</title><body>"
                       "<a id=\"a1\" href=\"#1\">one</a><a id=\"a2\" href=\"#2\">two</a>"
                       "<a id=\"a3\" href=\"#3\">three</a><a id=\"a4\" href=\"#4\">four</a>"
                       "<a id=\"a5\" href=\"#5\">five</a>"
                       "<script>let fired = false;"
                       "document.addEventListener('DOMNodeInserted', function (e) {"
                       "  const a2 = document.getElementById('a2');"
                       "  if (fired || !a2 || !a2.contains(e.target)) return;"
                       "  fired = true;"
                       "  const top = document.createElement('a');"
                       "  top.id = 'top'; top.textContent = 'top';"
                       "  document.body.insertBefore(top, document.body.firstChild);"
                       "  document.getElementById('a4').remove();"
                       "});</script></body>"});
    auto bodyAfter = [&](const std::function<std::string()>& mark) {
        EXPECT_TRUE(load("restless.html"));
        return mark();
    };
    const std::string plain = bodyAfter([&] { return pageValue(kPlainLinkPass); });
    const std::string inspected = bodyAfter([&] {
        page.InspectPage(m_browser->documentWindow());
        return pageValue("document.body.innerHTML");
    });
    EXPECT_NE(plain.find("top"), std::string::npos);
    EXPECT_EQ(plain.find("four"), std::string::npos);
    EXPECT_EQ(inspected, plain);
}

TEST_F(InspectorTest, WindowThatIsNoDocumentWindowChangesNothing) {
    // The page's host window is not the document window itself, and no search is made below it.
    const std::string before =
        dom::getText(dom::getObject(doc, "documentElement"), "outerHTML").toUtf8();
    const std::string titleBefore = read("t1", "title");
    for (HWND window :
         {win::handleOf(m_host.get()), win::handleOf(m_browser), HWND{0}, HWND{0xBAD}}) {
        page.InspectPage(window);
    }
    EXPECT_EQ(dom::getText(dom::getObject(doc, "documentElement"), "outerHTML").toUtf8(), before);
    EXPECT_EQ(read("t1", "value"), "a");
    EXPECT_EQ(read("t1", "title"), titleBefore);
}

TEST_F(InspectorTest, NeitherUsesNorChangesTheBinding) {
    ASSERT_TRUE(page.Bind(doc, std::nullopt));
    QWidget other;
    auto* browser = new BrowserControl(&other);
    ASSERT_TRUE(browser->load(QUrl(QString::fromStdString(m_server.url("/content.html")))));
    page.InspectPage(browser->documentWindow());
    EXPECT_EQ(read("t1", "value"), "a");
    EXPECT_EQ(page.GetPageText("title"_t).bytes(), "inspect");
}

}  // namespace
}  // namespace quelvo
