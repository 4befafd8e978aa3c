// Binding a WebPage by document and by window, the window walk, and the page text.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "support/wait.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// host() is the native handle of the fixture's host widget. title() reads the document through the
// given binding, so each check tests that binding.
class BindingTest : public test::BrowserTest {
protected:
    BindingTest() : BrowserTest("webpage") {}
    HWND host() { return win::handleOf(m_host.get()); }
    Text title(WebPage& page) { return page.GetPageText("title"_t); }
};

// Four ways to bind: a window above the browser, the document window itself, whose class name is
// checked, a document reference, and a document given together with an unrelated window. In the
// last case the document wins, since the lonely widget holds no browser.
TEST_F(BindingTest, BindsByHostWindowDocumentWindowOrDocument) {
    ASSERT_TRUE(load("fields.html"));
    WebPage page;
    EXPECT_TRUE(page.Bind(std::nullopt, host()));
    EXPECT_EQ(title(page).toUtf8(), "fields");

    WebPage direct;
    EXPECT_EQ(GetWindowClassName(m_browser->documentWindow()).bytes(), "Internet Explorer_Server");
    EXPECT_TRUE(direct.Bind(std::nullopt, m_browser->documentWindow()));
    EXPECT_EQ(title(direct).toUtf8(), "fields");

    WebPage byDocument;
    EXPECT_TRUE(byDocument.Bind(page.boundDocument, std::nullopt));
    EXPECT_EQ(title(byDocument).toUtf8(), "fields");
    // The very document it holds, and a document given together with a window: the document.
    EXPECT_TRUE(byDocument.Bind(byDocument.boundDocument, std::nullopt));
    QWidget lonely;
    EXPECT_TRUE(byDocument.Bind(page.boundDocument, win::handleOf(&lonely)));
    EXPECT_EQ(title(byDocument).toUtf8(), "fields");
}

// A window-based bind that fails keeps the earlier document: no browser below a button-only
// widget, a handle naming no window, or nothing given. An empty document reference fails too, but
// it also drops the old binding.
TEST_F(BindingTest, FailedBindingsKeepOrDropTheOldDocumentAsTheyShould) {
    ASSERT_TRUE(load("fields.html"));
    WebPage page;
    ASSERT_TRUE(page.Bind(std::nullopt, host()));

    QWidget noBrowser;
    new QPushButton("x", &noBrowser);
    EXPECT_FALSE(page.Bind(std::nullopt, win::handleOf(&noBrowser)));
    EXPECT_FALSE(page.Bind(std::nullopt, 0xDEAD0));  // names no window
    EXPECT_FALSE(page.Bind(std::nullopt, std::nullopt));
    EXPECT_EQ(title(page).toUtf8(), "fields");

    EXPECT_FALSE(page.Bind(dom::Ref(), std::nullopt));
    EXPECT_TRUE(page.boundDocument.empty());
    EXPECT_TRUE(title(page).empty());
}

// first lies inside nest, which comes before second among window's children, so a depth-first walk
// meets it first. It is loaded second, so load order does not decide which browser is found.
TEST_F(BindingTest, TwoBrowsersBelowOneWindowBindTheFirstInDepthFirstOrder) {
    ASSERT_TRUE(load("fields.html"));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* nest = new QWidget(&window);
    layout->addWidget(nest);
    auto* first = new BrowserControl(nest);
    auto* second = new BrowserControl(&window);
    layout->addWidget(second);
    ASSERT_TRUE(second->load(QUrl(QString::fromStdString(m_server.url("/links.html")))));
    ASSERT_TRUE(first->load(QUrl(QString::fromStdString(m_server.url("/make.html")))));

    WebPage page;
    EXPECT_EQ(page.FindBrowserWindow(win::handleOf(&window)), first->documentWindow());
    ASSERT_TRUE(page.Bind(std::nullopt, win::handleOf(&window)));
    EXPECT_EQ(title(page).toUtf8(), "make");

    // The search appends to the vector: the 7 already there stays at the front.
    std::vector<HWND> handles{7};
    EXPECT_TRUE(page.FindAllBrowserWindows(win::handleOf(&window), handles));
    EXPECT_EQ(handles, (std::vector<HWND>{7, first->documentWindow(), second->documentWindow()}));
}

TEST_F(BindingTest, DesktopHandleSearchesTheTopLevelWindows) {
    ASSERT_TRUE(load("fields.html"));
    WebPage page;
    // Handle 0 stands for the desktop: the search covers the top-level windows and finds the
    // fixture's host.
    EXPECT_TRUE(page.Bind(std::nullopt, HWND{0}));
    EXPECT_EQ(title(page).toUtf8(), "fields");
}

TEST_F(BindingTest, NoDocumentYetMeansNoBinding) {
    QWidget window;
    auto* fresh = new BrowserControl(&window);
    WebPage page;
    // A browser that has loaded nothing has no document, so there is nothing to bind.
    EXPECT_FALSE(page.Bind(std::nullopt, win::handleOf(fresh)));
}

// The form is there long before the page's picture: a page still loading is bound and driven.
TEST_F(BindingTest, APageWhosePictureIsHeldBackIsBoundAndDriven) {
    // The flag is shared with the route handler, which runs on the server thread. The handler
    // holds the picture back until the flag is set, or for at most 20 s.
    auto released = std::make_shared<std::atomic<bool>>(false);
    m_server.route("/held.gif", [released] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!*released && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return test::Response{200, "image/gif", "GIF89a"};
    });
    m_server.route("/held.html",
                   test::Response{200, "text/html; charset=utf-8",
                                  "<html><head><title>held</title></head><body><form>"
                                  "<input id=usernick><input type=button name=btnmake value=make "
                                  "onclick=\"document.title='made '+usernick.value\"></form>"
                                  "<img src=held.gif></body></html>"});
    bool finished = false;
    QObject::connect(m_browser->page(), &QWebEnginePage::loadFinished, m_host.get(),
                     [&] { finished = true; });
    m_browser->navigate(QUrl(QString::fromStdString(m_server.url("/held.html"))));

    WebPage page;
    // The document exists before parsing reaches the form, so binding is retried until the input
    // can be found.
    ASSERT_TRUE(test::waitFor([&] {
        return page.Bind(std::nullopt, host()) && !byId(page.boundDocument, "usernick").empty();
    }));
    EXPECT_FALSE(GetWindowDocument(m_browser->documentWindow()).empty());
    EXPECT_TRUE(page.SetFieldValue("usernick"_t, 0, "ann"_t));
    EXPECT_TRUE(page.ClickButton("btnmake"_t, 1));
    EXPECT_EQ(title(page).toUtf8(), "made ann");
    // loadFinished has not fired, so the field was set and the button clicked while the page was
    // still loading.
    EXPECT_FALSE(finished) << "the picture came before the page was driven";

    // A navigation replaces the document: the old binding goes neutral.
    *released = true;
    ASSERT_TRUE(load("fields.html"));
    // After the navigation the old binding holds no live document: its reads are empty and its
    // actions fail.
    EXPECT_TRUE(title(page).empty());
    EXPECT_FALSE(page.SetFieldValue("usernick"_t, 0, "bob"_t));
}

// A load that began before ours may end as ours begins (the end is told a moment later); that
// end is not ours, and ours takes a while.
TEST_F(BindingTest, LoadAnswersForTheNavigationItStarted) {
    m_server.route("/ends-soon.html",
                   test::Response{200, "text/html; charset=utf-8", "<title>soon</title>"});
    m_server.route("/slow-target.html", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return test::Response{200, "text/html; charset=utf-8", "<title>target</title>"};
    });
    // The race depends on timing, so the scenario is repeated five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        std::optional<bool> loaded;
        std::string boundTitle;
        bool sawLoading = false;
        QTimer poll;
        // A zero-interval timer runs on every event-loop turn. It waits until ends-soon.html has
        // been seen loading and then not loading, and calls load in that same turn, before its
        // finish is reported.
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (m_browser->page()->isLoading()) {
                sawLoading = true;
                return;
            }
            if (!sawLoading)
                return;
            poll.stop();
            // The earlier page has just stopped loading; its end has not been told yet.
            loaded =
                m_browser->load(QUrl(QString::fromStdString(m_server.url("/slow-target.html"))));
            WebPage page;
            if (page.Bind(std::nullopt, host()))
                boundTitle = title(page).toUtf8();
        });
        poll.start();
        m_browser->navigate(QUrl(QString::fromStdString(m_server.url("/ends-soon.html"))));
        ASSERT_TRUE(test::waitFor([&] { return loaded.has_value(); }));
        EXPECT_TRUE(*loaded);
        // "target" shows that load waited for slow-target.html, 300 ms late, instead of taking the
        // earlier page's finish as its own.
        EXPECT_EQ(boundTitle, "target");
    }
}

TEST_F(BindingTest, PageText) {
    ASSERT_TRUE(load("fields.html"));
    WebPage page;
    ASSERT_TRUE(page.Bind(std::nullopt, host()));
    std::string source = page.GetPageText("outerHTML"_t).toUtf8();
    // rfind at position 0 tests that the source starts with "<html>".
    EXPECT_EQ(source.rfind("<html>", 0), 0u) << source.substr(0, 40);
    EXPECT_NE(source.find("id=\"byid\""), std::string::npos);
    EXPECT_NE(page.GetPageText("innerText"_t).toUtf8().find("ask"), std::string::npos);
    // Only the exact words are special; "OuterHTML" is asked of the document itself.
    EXPECT_TRUE(page.GetPageText("OuterHTML"_t).empty());
    EXPECT_TRUE(page.GetPageText(Text()).empty());
    // Any other word is read as a member of the document, so "URL" gives the loaded address.
    EXPECT_EQ(page.GetPageText("URL"_t).toUtf8(), m_server.url("/fields.html"));

    WebPage unbound;
    EXPECT_TRUE(unbound.GetPageText("outerHTML"_t).empty());
}

TEST_F(BindingTest, WindowDocumentComesOnlyFromADocumentWindow) {
    ASSERT_TRUE(load("fields.html"));
    // Neither the host nor the browser widget is the document window, so only the document window
    // yields a document. An unknown handle gives an empty class name.
    EXPECT_TRUE(GetWindowDocument(host()).empty());
    EXPECT_TRUE(GetWindowDocument(win::handleOf(m_browser)).empty());
    dom::Ref doc = GetWindowDocument(m_browser->documentWindow());
    EXPECT_EQ(dom::getText(doc, "title").toUtf8(), "fields");
    EXPECT_TRUE(GetWindowClassName(0xDEAD0).empty());
}

// Clone gives an independent page with its own reference. Destroying either the clone or the
// original leaves the other readable, and an unbound page clones to an unbound one.
TEST_F(BindingTest, CloneAndDestroyOwnTheirOwnReferences) {
    ASSERT_TRUE(load("fields.html"));
    WebPage unbound;
    EXPECT_TRUE(unbound.Clone()->boundDocument.empty());
    unbound.Destroy();

    auto page = std::make_unique<WebPage>();
    ASSERT_TRUE(page->Bind(std::nullopt, host()));
    std::unique_ptr<WebPage> clone = page->Clone();
    clone->Destroy();
    EXPECT_EQ(title(*page).toUtf8(), "fields");
    clone = page->Clone();
    page->Destroy();
    page.reset();
    EXPECT_EQ(title(*clone).toUtf8(), "fields");
}

}  // namespace
}  // namespace quelvo
