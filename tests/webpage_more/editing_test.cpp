// Changing element markup and text, focus, showing and hiding, document members, and forms.
#include <gtest/gtest.h>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "support/wait.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// Fixture for the element editing tests; each test calls open first, so doc and page are set only
// after it.
class EditingTest : public test::BrowserTest {
protected:
    EditingTest() : BrowserTest("webpage_more") {}

    // The page must load before document() is read, and Bind ties page to that document with no
    // second argument.
    void open(const char* fixture) {
        ASSERT_TRUE(load(fixture));
        doc = document();
        ASSERT_TRUE(page.Bind(doc, std::nullopt));
    }

    // Reads one member of the element with the given id and returns it as UTF-8, so tests compare
    // it with plain literals.
    std::string text(const char* id, const char* member) {
        return dom::getText(byId(doc, id), member).toUtf8();
    }

    // Holds the document of the last open; page is bound to it, while tests that build their own
    // WebPage leave it unbound.
    dom::Ref doc;
    WebPage page;
};

using Writer = bool (WebPage::*)(const dom::Ref&, const Text&);

// One row per element writer: the member to call, the text it gets, and the list markup it should
// leave.
struct WriterCase {
    const char* name;
    Writer write;
    const char* written;
    const char* outerHtmlOfList;  // of the list element, after the write to its first item
};

class ElementWriters : public EditingTest, public ::testing::WithParamInterface<WriterCase> {};

// The write goes through a WebPage that was never bound, so it needs only the element it is given;
// an empty Ref is refused even on the bound page.
TEST_P(ElementWriters, WriteTheMemberOfTheGivenElementBoundOrNot) {
    open("content.html");
    const WriterCase& c = GetParam();
    // The first li of the list, as children.item(0), so each write changes only that item and its
    // siblings show what was kept.
    dom::Ref first = dom::callObject(dom::getObject(byId(doc, "list"), "children"), "item", {0.0});
    WebPage unbound;
    // Calls the member named by the row through its pointer, on the unbound page.
    EXPECT_TRUE((unbound.*c.write)(first, Text::fromUtf8(c.written)));
    EXPECT_EQ(text("list", "outerHTML"), c.outerHtmlOfList);
    EXPECT_FALSE((page.*c.write)(dom::Ref(), "x"_t));
}

// For example, inner text writes "<i>新</i>" as text, so the markup escapes it to
// "&lt;i&gt;新&lt;/i&gt;", while the outer writers replace the li itself: with a p element, or with
// a bare text node.
INSTANTIATE_TEST_SUITE_P(
    Members, ElementWriters,
    ::testing::Values(
        WriterCase{"inner html", &WebPage::SetInnerHtml, "<i>新</i>",
                   "<ul id=\"list\"><li><i>新</i></li><li>two</li><li>three</li></ul>"},
        WriterCase{"inner text", &WebPage::SetInnerText, "<i>新</i>",
                   "<ul id=\"list\"><li>&lt;i&gt;新&lt;/i&gt;</li><li>two</li><li>three</li></ul>"},
        WriterCase{"outer html", &WebPage::SetOuterHtml, "<p>新</p>",
                   "<ul id=\"list\"><p>新</p><li>two</li><li>three</li></ul>"},
        WriterCase{"outer text", &WebPage::SetOuterText, "新",
                   "<ul id=\"list\">新<li>two</li><li>three</li></ul>"}),
    [](const auto& info) {
        // Test names may not hold spaces, so "inner html" becomes "inner_html".
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// A refused outer write returns false rather than succeeding quietly.
TEST_F(EditingTest, RefusedWriteReportsFalse) {
    open("content.html");
    // The root element has no parent to take its place.
    EXPECT_FALSE(page.SetOuterHtml(dom::getObject(doc, "documentElement"), "<p>x</p>"_t));
    // The box element still reads its id, so the refused write left the document as it was.
    EXPECT_EQ(text("box", "id"), "box");
}

TEST_F(EditingTest, FocusElementFocusesTheElement) {
    open("content.html");
    page.FocusElement(byId(doc, "field"));
    EXPECT_EQ(dom::getText(dom::getObject(doc, "activeElement"), "id").bytes(), "field");
    // Focusing an empty Ref changes nothing: the field stays the active element.
    page.FocusElement(dom::Ref());
    EXPECT_EQ(dom::getText(dom::getObject(doc, "activeElement"), "id").bytes(), "field");
}

// A div is hidden and shown through style.display, and an input through its type.
TEST_F(EditingTest, ShowsAndHidesElementsByTheirKind) {
    open("visibility.html");
    dom::Ref div = byId(doc, "inline");
    dom::Ref divStyle = dom::getObject(div, "style");
    EXPECT_TRUE(page.SetElementVisible(div, false));
    EXPECT_EQ(dom::getText(divStyle, "display").bytes(), "none");
    // Shown means block, also for an element that was inline before.
    EXPECT_TRUE(page.SetElementVisible(div, true));
    // Showing sets display to block, not back to its earlier value.
    EXPECT_EQ(dom::getText(divStyle, "display").bytes(), "block");

    // The tag name reads INPUT: lowered, it is an input, and its type changes.
    dom::Ref secret = byId(doc, "secret");
    ASSERT_EQ(dom::getText(secret, "tagName").bytes(), "INPUT");
    EXPECT_TRUE(page.SetElementVisible(secret, false));
    EXPECT_EQ(text("secret", "type"), "hidden");
    EXPECT_TRUE(page.SetElementVisible(secret, true));
    EXPECT_EQ(text("secret", "type"), "text");
    EXPECT_EQ(text("secret", "value"), "pw");
    // For an input the style is left alone; only the type changed, and the value "pw" survives
    // both changes.
    EXPECT_TRUE(dom::getText(dom::getObject(secret, "style"), "display").empty());

    EXPECT_TRUE(page.SetElementVisible(byId(doc, "tick"), true));
    // Showing an input sets its type to text.
    EXPECT_EQ(text("tick", "type"), "text");

    WebPage unbound;
    // Changing visibility needs no binding, only the element; an empty Ref gives false.
    EXPECT_TRUE(unbound.SetElementVisible(div, false));
    EXPECT_FALSE(page.SetElementVisible(dom::Ref(), true));
}

TEST_F(EditingTest, DocumentPropertyPassesItsOneArgumentEvenWhenEmpty) {
    open("content.html");
    // lookupNamespaceURI needs its argument: an empty prefix names the HTML namespace.
    EXPECT_EQ(page.GetDocumentProperty("lookupNamespaceURI"_t, Text()).bytes(),
              "http://www.w3.org/1999/xhtml");
    // The uppercase name still finds the method, and its boolean answer reads as "-1".
    EXPECT_EQ(page.GetDocumentProperty("QUERYCOMMANDSUPPORTED"_t, "bold"_t).bytes(), "-1");
    // A plain property takes no argument, and a missing member gives nothing.
    EXPECT_TRUE(page.GetDocumentProperty("title"_t, Text()).empty());
    EXPECT_TRUE(page.GetDocumentProperty("noSuchMember"_t, "x"_t).empty());
    WebPage unbound;
    // An unbound page has no document to ask, so it gives empty text.
    EXPECT_TRUE(unbound.GetDocumentProperty("lookupNamespaceURI"_t, Text()).empty());
}

// mode picks how key is matched: 0 by form name, 1 by id, 2 by a one-based position, and 3 matches
// nothing here.
struct FormCase {
    const char* key;
    int mode;
    const char* formId;  // nullptr: no form
};

class FormLookups : public EditingTest, public ::testing::WithParamInterface<FormCase> {};

// When no form matches, submitting with the same key returns false and the page stays on its own
// title.
TEST_P(FormLookups, FindTheFormOrNothing) {
    open("forms.html");
    const FormCase& c = GetParam();
    dom::Ref form = page.GetForm(Text(c.key), c.mode);
    if (c.formId) {
        EXPECT_EQ(dom::getText(form, "id").bytes(), c.formId);
    } else {
        EXPECT_TRUE(form.empty());
        EXPECT_FALSE(page.SubmitForm(Text(c.key), c.mode));
        EXPECT_EQ(dom::getText(doc, "title").bytes(), "forms");
    }
}

// Matching is case-sensitive ("Login" and "loginid" miss), an empty name finds the form "second",
// and positions run from 1: "1" is the first form, while "0", "4" and "abc" find none.
INSTANTIATE_TEST_SUITE_P(
    Keys, FormLookups,
    ::testing::Values(FormCase{"login", 0, "loginId"}, FormCase{"Login", 0, nullptr},
                      FormCase{"", 0, "second"}, FormCase{"loginId", 1, "loginId"},
                      FormCase{"loginid", 1, nullptr}, FormCase{"Search", 1, "Search"},
                      FormCase{"1", 2, "loginId"}, FormCase{"3", 2, "Search"},
                      FormCase{"0", 2, nullptr}, FormCase{"abc", 2, nullptr},
                      FormCase{"4", 2, nullptr}, FormCase{"login", 3, nullptr}));

// Submitting navigates; the wait for the title "done" lets the load finish before the URL is
// checked for the sent field user=u.
TEST_F(EditingTest, SubmitFormSubmitsTheMatchingForm) {
    open("forms.html");
    EXPECT_TRUE(page.SubmitForm("login"_t, 0));
    EXPECT_TRUE(test::waitFor([&] { return title() == "done"; }));
    EXPECT_NE(m_browser->page()->url().toString().toStdString().find("done.html?user=u"),
              std::string::npos);

    WebPage unbound;
    EXPECT_TRUE(unbound.GetForm("login"_t, 0).empty());
    // An unbound page finds no form and submits nothing.
    EXPECT_FALSE(unbound.SubmitForm("1"_t, 2));
}

// A form's controls and a document's named elements are reachable as members of the same name;
// they must not stand in for the form's or the document's own members. Pages name a button
// "submit" all the time.
TEST_F(EditingTest, NamedControlsHideNoMemberOfTheFormOrDocument) {
    open("shadowed.html");
    dom::Ref form = byId(doc, "loginId");
    EXPECT_EQ(text("loginId", "name"), "login");
    // The member name is matched without regard to case, and still gives the form's own title, not
    // a control's.
    EXPECT_EQ(text("loginId", "TITLE"), "the form");
    EXPECT_NE(text("loginId", "action").find("/done.html"), std::string::npos);
    EXPECT_TRUE(dom::put(form, "title", "new"_t));
    EXPECT_EQ(text("loginId", "title"), "new");
    // The control named title stays reachable through elements.item, with its value "t".
    dom::Ref control = dom::callObject(dom::getObject(form, "elements"), "item", {"title"_t});
    EXPECT_EQ(dom::getText(control, "value").bytes(), "t");
    // The document's body member is the BODY element, not a named element that shares its name.
    EXPECT_EQ(dom::getText(dom::getObject(doc, "body"), "tagName").bytes(), "BODY");

    // Forms are found through the document's forms and their own name and id.
    EXPECT_EQ(dom::getText(page.GetForm("login"_t, 0), "id").bytes(), "loginId");
    EXPECT_EQ(dom::getText(page.GetForm("loginId"_t, 1), "id").bytes(), "loginId");
    // A form named body is still found by name through the document's forms.
    EXPECT_EQ(dom::getText(page.GetForm("body"_t, 0), "id").bytes(), "bodyForm");
    EXPECT_TRUE(page.SubmitForm("login"_t, 0));
    EXPECT_TRUE(test::waitFor([&] { return title() == "done"; }));
    // Submitting sends each shadowing control by its own name and value.
    EXPECT_NE(m_browser->page()->url().toString().toStdString().find(
                  "done.html?name=n&id=i&action=a&title=t"),
              std::string::npos);
}

}  // namespace
}  // namespace quelvo
