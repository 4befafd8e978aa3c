// The selection as text or HTML and its replacement; select boxes by name, id or position;
// elements by point and by tag.
#include <gtest/gtest.h>

#include <optional>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "webpage/selectbox.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// Every test starts from a freshly loaded selection.html bound to `page`; since an ASSERT fails
// inside SetUp, gtest skips the test body, so no test runs against a page that failed to load or
// bind.
class SelectionTest : public test::BrowserTest {
protected:
    SelectionTest() : BrowserTest("webpage_more") {}

    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(load("selection.html"));
        doc = document();
        ASSERT_TRUE(page.Bind(doc, std::nullopt));
    }

    // Selects the characters [from, to) of the first text node inside the element.
    void selectText(const char* id, int from, int to) {
        dom::Ref text = dom::getObject(byId(doc, id), "firstChild");
        // The selection is reached through the document's window; setBaseAndExtent replaces any
        // range already there, so a second selectText leaves only the second selection.
        dom::Ref selection = dom::callObject(dom::getObject(doc, "parentWindow"), "getSelection");
        // Both ends lie in the same text node, so the offsets count characters of that node only;
        // an offset beyond the node's length makes setBaseAndExtent throw instead of selecting.
        dom::call(selection, "setBaseAndExtent",
                  {dom::Value(text), std::int32_t{from}, dom::Value(text), std::int32_t{to}});
    }

    dom::Ref doc;
    WebPage page;
};

// The instantiation below shows that an absent format, 0 and a negative one all give plain text,
// while 1 and 2 both give markup.
struct FormatCase {
    std::optional<int> format;
    bool html;
};

class SelectedTextFormats : public SelectionTest,
                            public ::testing::WithParamInterface<FormatCase> {};

TEST_P(SelectedTextFormats, BoldWordGivesItsMarkupAsHtmlAndTheWordAsText) {
    selectText("bold", 0, 4);
    // All four characters of the bold element's text are selected, so in HTML form the result is
    // the whole enclosing element with its id, whereas PartOfAnElementIsJustThatText shows a
    // partial range giving bare text even as HTML.
    const std::string got = page.GetSelectedText(GetParam().format).toUtf8();
    if (GetParam().html) {
        EXPECT_EQ(got, "<b id=\"bold\">word</b>");
    } else {
        EXPECT_EQ(got, "word");
    }
}

// SetUp loads the page afresh, so there is no range yet, and every format must give an empty
// result rather than the page's text.
TEST_P(SelectedTextFormats, NothingSelectedGivesEmptyText) {
    EXPECT_TRUE(page.GetSelectedText(GetParam().format).empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, SelectedTextFormats,
                         ::testing::Values(FormatCase{std::nullopt, false}, FormatCase{0, false},
                                           FormatCase{-3, false}, FormatCase{1, true},
                                           FormatCase{2, true}));

// With the range inside one text node there are no element tags to keep, so format 1 and the
// default format both give the same five characters.
TEST_F(SelectionTest, PartOfAnElementIsJustThatText) {
    selectText("other", 0, 5);
    EXPECT_EQ(page.GetSelectedText(1).toUtf8(), "plain");
    EXPECT_EQ(page.GetSelectedText().toUtf8(), "plain");
}

// As text, the selection is what the user sees of it: hidden text left out, paragraphs apart.
TEST_F(SelectionTest, TextIsTheSelectionAsTheBrowserShowsIt) {
    dom::Ref first = dom::getObject(byId(doc, "first"), "firstChild");
    dom::Ref second = dom::getObject(byId(doc, "second"), "firstChild");
    dom::Ref selection = dom::callObject(dom::getObject(doc, "parentWindow"), "getSelection");
    // The range runs from the start of the first paragraph's text to offset 3 in the second's,
    // crossing the hidden text between them.
    dom::call(selection, "setBaseAndExtent",
              {dom::Value(first), std::int32_t{0}, dom::Value(second), std::int32_t{3}});
    EXPECT_EQ(page.GetSelectedText(0).toUtf8(), "one\n\ntwo");
    // Comparing with the selection's own toString ties the text format to the browser's rendering
    // instead of to a fixed string.
    EXPECT_EQ(page.GetSelectedText(0).toUtf8(), dom::getText(selection, "toString").toUtf8());
    // The markup keeps everything the range holds.
    EXPECT_NE(page.GetSelectedText(1).toUtf8().find("HIDDEN"), std::string::npos);
}

TEST_F(SelectionTest, ReplaceSelectionPastesHtmlInPlaceOfTheSelection) {
    selectText("other", 0, 5);
    // The five characters "plain" are replaced, so the rest of the element's text, " text", stays
    // after the inserted markup.
    page.ReplaceSelection("<i id=\"new\">新</i>"_t);
    EXPECT_EQ(dom::getText(byId(doc, "other"), "innerHTML").toUtf8(), "<i id=\"new\">新</i> text");

    // With nothing selected nothing changes.
    dom::call(dom::callObject(dom::getObject(doc, "parentWindow"), "getSelection"),
              "removeAllRanges");
    // The whole serialized page is taken before and after, so any change anywhere, not just inside
    // "other", would show.
    const Text before = page.GetPageText("outerHTML"_t);
    page.ReplaceSelection("<i>x</i>"_t);
    EXPECT_EQ(page.GetPageText("outerHTML"_t), before);

    // An unbound page gives an empty result, and ReplaceSelection on it only has to return;
    // nothing else is checked.
    WebPage unbound;
    EXPECT_TRUE(unbound.GetSelectedText(1).empty());
    unbound.ReplaceSelection("x"_t);
}

TEST_F(SelectionTest, ReplaceSelectionRunsNoScriptOfTheHtml) {
    selectText("other", 0, 5);
    // The script element in the replacement must not run, so the title keeps the page's own
    // "selection", while the markup after it is still inserted.
    page.ReplaceSelection("<script>document.title = 'ran'</script><i id=\"new\">新</i>"_t);
    EXPECT_EQ(dom::getText(doc, "title").toUtf8(), "selection");
    EXPECT_FALSE(byId(doc, "new").empty());
}

struct ControlCase {
    const char* id;
    int from, to;
    const char* selected;
    const char* value;  // after "<b>新</b>" replaced the selection
};

// A selection inside a text box or text area is part of its value; what replaces it goes in as
// text, and the page around the control stays as it was.
TEST_F(SelectionTest, SelectionInsideAFocusedTextControlIsPartOfItsValue) {
    // from and to index into the control's value; the third case has from equal to to, a caret, so
    // nothing is selected and the replacement is inserted between "hello" and " world".
    const ControlCase cases[] = {
        {"box", 6, 11, "world", "hello <b>新</b>"},
        {"area", 4, 7, "two", "one <b>新</b> three"},
        {"box", 5, 5, "", "hello<b>新</b> world"},  // a caret: inserted there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.from));
        // Each case reloads and rebinds, because the previous case changed a control's value.
        ASSERT_TRUE(load("selection.html"));
        doc = document();
        ASSERT_TRUE(page.Bind(doc, std::nullopt));
        // outerHTML does not serialize a control's live value, so this snapshot stays comparable
        // while the value changes.
        const Text before = page.GetPageText("outerHTML"_t);
        dom::Ref control = byId(doc, c.id);
        dom::call(control, "focus");
        // The control is focused first so that its own selection is the one GetSelectedText sees.
        dom::call(control, "setSelectionRange", {std::int32_t{c.from}, std::int32_t{c.to}});
        EXPECT_EQ(page.GetSelectedText().toUtf8(), c.selected);
        // Inside a control even the HTML format gives the bare selected characters.
        EXPECT_EQ(page.GetSelectedText(1).toUtf8(), c.selected);
        page.ReplaceSelection("<b>新</b>"_t);
        // The markup arrives as literal characters in the value, tags included, not as elements.
        EXPECT_EQ(dom::getText(control, "value").toUtf8(), c.value);
        EXPECT_EQ(page.GetPageText("outerHTML"_t), before);
    }
}

// A focused text control keeps its own selection when a script selects text elsewhere: then the
// document's selection is that text, and the control is left alone.
TEST_F(SelectionTest, SelectionElsewhereWinsOverAFocusedTextControl) {
    dom::Ref area = byId(doc, "area");
    dom::call(area, "focus");
    dom::call(area, "setSelectionRange", {std::int32_t{4}, std::int32_t{7}});
    ASSERT_EQ(page.GetSelectedText().toUtf8(), "two");
    selectText("other", 0, 5);
    // Focus must still be on the area after the script selection, or the test would not cover a
    // focused control at all.
    ASSERT_EQ(dom::getText(dom::getObject(doc, "activeElement"), "id").bytes(), "area");
    EXPECT_EQ(page.GetSelectedText().toUtf8(), "plain");
    page.ReplaceSelection("<i>new</i>"_t);
    EXPECT_EQ(dom::getText(byId(doc, "other"), "innerHTML").toUtf8(), "<i>new</i> text");
    // The area's value is untouched: the replacement went only into the document's range.
    EXPECT_EQ(dom::getText(area, "value").toUtf8(), "one two three");
}

class SelectBoxLookupTest : public test::BrowserTest {
protected:
    SelectBoxLookupTest() : BrowserTest("webpage_more") {}
    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(load("selects.html"));
        ASSERT_TRUE(page.Bind(document(), std::nullopt));
    }
    WebPage page;
};

struct LookupCase {
    const char* key;  // UTF-8
    int mode;
    const char* foundId;  // nullptr: attached to nothing
};

class SelectBoxLookups : public SelectBoxLookupTest,
                         public ::testing::WithParamInterface<LookupCase> {};

TEST_P(SelectBoxLookups, FindsTheSelectElementOrNothing) {
    const LookupCase& c = GetParam();
    // GetSelectBox returns an object even when nothing matches; an unattached box has an empty
    // selectElement and a count of 0.
    auto box = page.GetSelectBox(Text::fromUtf8(c.key), c.mode);
    ASSERT_NE(box, nullptr);
    if (c.foundId) {
        EXPECT_EQ(dom::getText(box->selectElement, "id").bytes(), c.foundId);
        EXPECT_GT(box->Count(), 0);
    } else {
        EXPECT_TRUE(box->selectElement.empty());
        EXPECT_EQ(box->Count(), 0);
    }
}

// The cases show mode 0 matching the name case-insensitively, with the empty key finding the
// nameless box; mode 1 matching the id case-insensitively; mode 2 a position from 1, read from
// full-width digits and from a number with spaces before and letters after, while 0, letters and 4
// find nothing; modes 3 and -1 find nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, SelectBoxLookups,
    ::testing::Values(LookupCase{"colour", 0, "colourBox"}, LookupCase{"cOLOUR", 0, "colourBox"},
                      // The trail byte of 丅 is 'B': lowering it would turn the name into x乥.
                      LookupCase{"X丅", 0, "Sizes"}, LookupCase{"x乥", 0, nullptr},
                      LookupCase{"", 0, "nameless"}, LookupCase{"nobody", 0, nullptr},
                      LookupCase{"outside", 0, nullptr}, LookupCase{"SIZES", 1, "Sizes"},
                      LookupCase{"colour", 1, nullptr}, LookupCase{"outside", 1, nullptr},
                      LookupCase{"2", 2, "Sizes"}, LookupCase{"２", 2, "Sizes"},
                      LookupCase{" 3x", 2, "nameless"}, LookupCase{"0", 2, nullptr},
                      LookupCase{"abc", 2, nullptr}, LookupCase{"4", 2, nullptr},
                      LookupCase{"colour", 3, nullptr}, LookupCase{"1", -1, nullptr}));

// Even without a bound document the result is a box, not null, with nothing in it.
TEST_F(SelectBoxLookupTest, UnboundPageGivesAnUnattachedBox) {
    WebPage unbound;
    auto box = unbound.GetSelectBox("colour"_t, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Count(), 0);
}

class ElementLookupTest : public test::BrowserTest {
protected:
    ElementLookupTest() : BrowserTest("webpage_more") {}
};

TEST_F(ElementLookupTest, ElementAtPointAndElementsByTag) {
    ASSERT_TRUE(load("content.html"));
    WebPage page;
    ASSERT_TRUE(page.Bind(document(), std::nullopt));
    EXPECT_EQ(dom::getText(page.ElementAtPoint(20, 30), "id").bytes(), "box");
    // A point outside the viewport gives an empty Ref instead of some element.
    EXPECT_TRUE(page.ElementAtPoint(-5, -5).empty());

    // Tag names are matched regardless of case: "LI" finds the three list items.
    dom::Ref items = page.GetElementsByTag("LI"_t);
    EXPECT_EQ(dom::getNumber(items, "length"), 3.0);
    // An unknown tag gives an empty collection (length 0), whereas an unbound page gives an empty
    // Ref.
    EXPECT_EQ(dom::getNumber(page.GetElementsByTag("marquee"_t), "length"), 0.0);

    WebPage unbound;
    EXPECT_TRUE(unbound.ElementAtPoint(20, 30).empty());
    EXPECT_TRUE(unbound.GetElementsByTag("li"_t).empty());
}

}  // namespace
}  // namespace quelvo
