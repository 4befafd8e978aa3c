// The popup box: its style, content and place, hiding it, and colour texts.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWebEngineView>

#include <climits>

#include <memory>
#include <optional>
#include <vector>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "support/wait.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// colour holds red in its low byte, then green, then blue.
struct ColourCase {
    std::int32_t colour;
    const char* html;
};

class ColorToHtmlCases : public ::testing::TestWithParam<ColourCase> {};

// For example 0x12345678: the low byte 78 is red, 56 green and 34 blue, giving "785634"; the top
// byte is dropped, so -1 gives "FFFFFF" and INT32_MIN gives "000000".
TEST_P(ColorToHtmlCases, WritesRedGreenBlueAsSixUppercaseDigits) {
    WebPage page;
    EXPECT_EQ(page.ColorToHtml(GetParam().colour).bytes(), GetParam().html);
}

INSTANTIATE_TEST_SUITE_P(Colours, ColorToHtmlCases,
                         ::testing::Values(ColourCase{0, "000000"}, ColourCase{255, "FF0000"},
                                           ColourCase{0x00FF00, "00FF00"},
                                           ColourCase{0xC0C0C0, "C0C0C0"},
                                           ColourCase{0x00FFFFFF, "FFFFFF"},
                                           ColourCase{0x12345678, "785634"},
                                           ColourCase{0x0A0B0C, "0C0B0A"}, ColourCase{-1, "FFFFFF"},
                                           ColourCase{INT32_MIN, "000000"}));

// Fixture for popup boxes: popup.html is loaded and page bound before each test.
class PopupTest : public test::BrowserTest {
protected:
    PopupTest() : BrowserTest("webpage_more") {}

    void SetUp() override {
        BrowserTest::SetUp();
        ASSERT_TRUE(load("popup.html"));
        doc = document();
        ASSERT_TRUE(page.Bind(doc, std::nullopt));
    }

    // Each popup has a document of its own; its body carries the content and style.
    static dom::Ref body(const dom::Ref& popup) {
        return dom::getObject(dom::getObject(popup, "document"), "body");
    }
    static std::string bodyStyle(const dom::Ref& popup, const char* member) {
        return dom::getText(dom::getObject(body(popup), "style"), member).toUtf8();
    }
    // isOpen reads -1 while the box is shown, so any other value counts as closed.
    static bool open(const dom::Ref& popup) { return dom::get(popup, "isOpen").toNumber() == -1.0; }

    // The windows that show popup boxes over the browser view.
    QList<QWebEngineView*> boxes() const {
        // Boxes are found by their object name among the browser's children, shown or not.
        return m_browser->findChildren<QWebEngineView*>("quelvo-popup");
    }
    QList<QWebEngineView*> shownBoxes() const {
        QList<QWebEngineView*> shown;
        for (QWebEngineView* box : boxes()) {
            // Only boxes that would be visible while the browser is count as shown.
            if (box->isVisibleTo(m_browser))
                shown.append(box);
        }
        return shown;
    }
    // A box's place in the browser view's coordinates.
    QRect place(QWebEngineView* box) const {
        // Box geometry is in the browser's coordinates; moving it back by the view's position
        // gives page coordinates that match the ShowPopup arguments.
        return box->geometry().translated(-m_browser->view()->pos());
    }
    // Whether the markup a box shows comes to hold `needle`.
    static bool shows(QWebEngineView* box, const std::string& needle) {
        // toHtml answers later, so each poll waits up to 5000 ms for its own answer; each poll
        // makes a fresh shared slot that stays alive for a callback that comes after the poll has
        // returned.
        return test::waitFor([&] {
            auto html = std::make_shared<std::optional<std::string>>();
            box->page()->toHtml([html](const QString& h) { *html = h.toStdString(); });
            test::waitFor([&] { return html->has_value(); }, 5000);
            return html->has_value() && (*html)->find(needle) != std::string::npos;
        });
    }
    // Returns "id/TAG", e.g. "anchor/DIV", so one compare checks both.
    std::string tagAt(int x, int y) {
        dom::Ref element = page.ElementAtPoint(x, y);
        return dom::getText(element, "id").toUtf8() + "/" +
               dom::getText(element, "tagName").toUtf8();
    }

    dom::Ref doc;
    WebPage page;
};

TEST_F(PopupTest, DefaultsGiveAWhiteBoxWithASilverOnePixelBorder) {
    // No background, border width or border colour is passed, so all three take their defaults.
    dom::Ref popup = page.ShowPopup(5, 6, 120, 40, "<b id=\"c\">内容</b>"_t);
    ASSERT_FALSE(popup.empty());
    EXPECT_TRUE(open(popup));
    EXPECT_EQ(bodyStyle(popup, "backgroundColor"), "rgb(255, 255, 255)");
    EXPECT_EQ(bodyStyle(popup, "border"), "1px solid rgb(192, 192, 192)");
    EXPECT_EQ(dom::getText(body(popup), "innerHTML").toUtf8(), "<b id=\"c\">内容</b>");
    ASSERT_EQ(shownBoxes().size(), 1);
    QWebEngineView* box = shownBoxes().front();
    EXPECT_EQ(place(box), QRect(5, 6, 120, 40));
    EXPECT_TRUE(shows(box, "<b id=\"c\">内容</b>"));
    EXPECT_TRUE(shows(box, "background-color: rgb(255, 255, 255)"));
}

// A box is no part of the page: not a frame, not in its markup or elements, not at a point.
TEST_F(PopupTest, BoxBelongsToNoQueryOfThePage) {
    const Text markup = page.GetPageText("outerHTML"_t);
    // Point (105,55) lies inside the later box at (95,45) of size 50x50, yet must still give the
    // page's own element.
    const std::string under = tagAt(105, 55);
    ASSERT_EQ(under, "anchor/DIV");
    dom::Ref popup = page.ShowPopup(95, 45, 50, 50, "<b id=\"c\">内容</b>"_t);
    ASSERT_TRUE(open(popup));
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(page.FrameCount(), 0);
    EXPECT_TRUE(page.GetFrame("1"_t, 2).empty());
    EXPECT_TRUE(page.GetFrameElement("1"_t, 2).empty());
    EXPECT_EQ(page.GetPageText("outerHTML"_t), markup);
    EXPECT_EQ(dom::getNumber(page.GetElementsByTag("iframe"_t), "length"), 0.0);
    EXPECT_TRUE(byId(doc, "c").empty());
    EXPECT_EQ(tagAt(105, 55), under);
}

// Boxes go once no reference holds them (the release rides along with the next call), and with
// the document that made them.
TEST_F(PopupTest, ReleasedBoxesAndBoxesOfAnOldDocumentGo) {
    {
        // kept outlives the inner block, so of the four boxes only the three made in the loop are
        // released.
        dom::Ref kept = page.ShowPopup(0, 0, 20, 20, "kept"_t);
        {
            std::vector<dom::Ref> popups;
            for (int i = 0; i < 3; ++i)
                popups.push_back(page.ShowPopup(10 * i, 0, 20, 20, Text(std::to_string(i))));
            EXPECT_EQ(shownBoxes().size(), 4);
        }
        // FrameCount is just the next call, which carries out the release of the three dropped
        // boxes.
        EXPECT_EQ(page.FrameCount(), 0);
        EXPECT_TRUE(test::waitFor([&] { return boxes().size() == 1; }));
        EXPECT_TRUE(open(kept));
    }
    // With kept gone too, this call releases the last box.
    EXPECT_EQ(page.FrameCount(), 0);
    EXPECT_TRUE(test::waitFor([&] { return boxes().empty(); }));

    dom::Ref popup = page.ShowPopup(0, 0, 20, 20, "x"_t);
    ASSERT_EQ(boxes().size(), 1);
    // Loading the page again removes the box even though popup still refers to it.
    ASSERT_TRUE(load("popup.html"));
    EXPECT_TRUE(test::waitFor([&] { return boxes().empty(); }));
}

// An empty optional means the default; with a value, even 0 is applied. Colours are red in the low
// byte, so 0x0000FF paints rgb(255, 0, 0).
struct StyleCase {
    std::optional<std::int32_t> background, width, colour;
    const char* backgroundColor;
    const char* border;
};

class PopupStyles : public PopupTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(PopupStyles, GivenValuesAreUsedAsTheyComeZeroIncluded) {
    const StyleCase& c = GetParam();
    dom::Ref popup = page.ShowPopup(0, 0, 50, 50, "x"_t, c.background, c.width, c.colour);
    EXPECT_EQ(bodyStyle(popup, "backgroundColor"), c.backgroundColor);
    EXPECT_EQ(bodyStyle(popup, "border"), c.border);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PopupStyles,
    ::testing::Values(
        StyleCase{0, std::nullopt, std::nullopt, "rgb(0, 0, 0)", "1px solid rgb(192, 192, 192)"},
        StyleCase{std::nullopt, 0, std::nullopt, "rgb(255, 255, 255)",
                  "0px solid rgb(192, 192, 192)"},
        StyleCase{0x0000FF, 3, 0xFF0000, "rgb(255, 0, 0)", "3px solid rgb(0, 0, 255)"},
        StyleCase{std::nullopt, std::nullopt, 0, "rgb(255, 255, 255)", "1px solid rgb(0, 0, 0)"}));

// The offset counts from the anchor element, which sits at (100,50), so (10,20) puts the box at
// (110,70).
TEST_F(PopupTest, AnchorPlacesTheBoxRelativeToTheElement) {
    dom::Ref anchor = byId(doc, "anchor");
    dom::Ref anchored =
        page.ShowPopup(10, 20, 30, 40, "a"_t, std::nullopt, std::nullopt, std::nullopt, anchor);
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(place(shownBoxes().front()), QRect(110, 70, 30, 40));
    dom::Ref free = page.ShowPopup(10, 20, 30, 40, "b"_t);
    // Each call makes a new box.
    ASSERT_EQ(shownBoxes().size(), 2);
    QList<QRect> places;
    for (QWebEngineView* box : shownBoxes())
        places.append(place(box));
    EXPECT_TRUE(places.contains(QRect(10, 20, 30, 40)));
    EXPECT_TRUE(places.contains(QRect(110, 70, 30, 40)));
    EXPECT_EQ(dom::getText(body(anchored), "innerHTML").bytes(), "a");
}

// Hiding keeps the popup's content; a second hide and an empty Ref change nothing, and an unbound
// page makes no box.
TEST_F(PopupTest, HidePopupHidesAndASecondHideChangesNothing) {
    dom::Ref popup = page.ShowPopup(0, 0, 50, 50, "x"_t);
    ASSERT_TRUE(open(popup));
    ASSERT_EQ(shownBoxes().size(), 1);
    page.HidePopup(popup);
    EXPECT_FALSE(open(popup));
    EXPECT_TRUE(shownBoxes().empty());
    page.HidePopup(popup);
    EXPECT_FALSE(open(popup));
    EXPECT_TRUE(shownBoxes().empty());
    EXPECT_EQ(dom::getText(body(popup), "innerHTML").bytes(), "x");
    page.HidePopup(dom::Ref());

    WebPage unbound;
    EXPECT_TRUE(unbound.ShowPopup(0, 0, 50, 50, "x"_t).empty());
}

// The engine backs a box with a surface of its whole size: sizes past the screen (4 TB asked for
// at INT_MAX a side) are cut to the screen's, and far places stay within a screen of it.
TEST_F(PopupTest, SizesAndPlacesAreBoundedByTheScreen) {
    // The whole virtual desktop bounds both sizes and places.
    const QSize screen = m_browser->screen()->virtualSize();
    const QPoint origin = m_browser->view()->pos();
    struct Case {
        int x, y, width, height;
        QRect expected;
    } cases[] = {
        {0, 0, INT_MAX, INT_MAX, QRect(QPoint(0, 0), screen)},
        {INT_MIN, INT_MAX, 40000, 40000,
         QRect(-screen.width(), screen.height(), screen.width(), screen.height())},
        {5, 6, INT_MIN, -1, QRect(5, 6, 0, 0)},
        {-3, -4, 100, 50, QRect(-3, -4, 100, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        // Border width and colour are INT_MAX as well, so the box is made even with extreme style
        // values.
        dom::Ref popup = page.ShowPopup(c.x, c.y, c.width, c.height, "x"_t, INT_MAX, INT_MAX);
        ASSERT_TRUE(open(popup));
        QList<QWebEngineView*> shown = shownBoxes();
        ASSERT_EQ(shown.size(), 1);
        // For example INT_MIN,INT_MAX with 40000 a side lands at (-screen width, screen height)
        // with screen size, and negative sizes become 0x0.
        EXPECT_EQ(shown.front()->geometry().translated(-origin), c.expected);
        // Hiding each box keeps only one box shown for the next case.
        page.HidePopup(popup);
    }
}

}  // namespace
}  // namespace quelvo
