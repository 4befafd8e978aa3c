// The window fetch against a trickling loopback server: windows paint and close meanwhile.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <string>

#include "platform/widgets/windowfetch.h"
#include "rawserver.h"
#include "support/wait.h"

namespace quelvo {
namespace {

using test::RawReply;
using test::RawServer;

// Counts its paint events, so a test can tell whether the event loop painted while a blocking
// fetch ran.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// Two bytes a second of a body that never completes within the test.
RawServer trickler() {
    // Every connection gets a head declaring 100000 bytes, then 60 bytes trickled, so no body is
    // ever whole.
    return RawServer([](const std::string&) {
        RawReply reply{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"};
        reply.rest = std::string(60, 't');
        reply.restDelayMs = 0;
        reply.trickleMs = 500;
        return reply;
    });
}

class WindowFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.resize(200, 100);
        m_window.show();
        // The window must be exposed and painted once first, so later paints come from the ticker
        // and not from the first show.
        ASSERT_TRUE(test::waitFor([&] {
            return m_window.windowHandle() && m_window.windowHandle()->isExposed() &&
                   m_window.paints > 0;
        }));
        // What a countdown does while the fetch runs.
        QObject::connect(&m_ticker, &QTimer::timeout, &m_window, [&] { m_window.update(); });
        // An update every 100 ms gives about 25 paint requests over a 2.5 s fetch, against the 5
        // asked for below.
        m_ticker.start(100);
    }

    CountingWindow m_window;
    QTimer m_ticker;
};

TEST_F(WindowFetchTest, TricklingServerEndsAtTheDeadlineWhileTheWindowRepaints) {
    RawServer server = trickler();
    http::FetchOptions options;
    options.totalTimeoutMs = 2500;
    const int paintsBefore = m_window.paints;
    QElapsedTimer clock;
    clock.start();
    const std::string body =
        widgets::windowFetch(&m_window, Text::fromUtf8(server.url("/bg/1.gif")), options);
    const qint64 elapsed = clock.elapsed();

    EXPECT_GE(elapsed, 2400);
    EXPECT_LT(elapsed, 20000);
    EXPECT_EQ(body, "") << "a body the deadline cut off is no body";
    // Paints during the fetch show that windowFetch kept the event loop running.
    EXPECT_GE(m_window.paints - paintsBefore, 5) << "the window did not repaint during the fetch";
}

TEST_F(WindowFetchTest, ClosingTheWindowStopsTheFetch) {
    RawServer server = trickler();
    // The close fires 300 ms in, from inside the loop windowFetch runs.
    QTimer::singleShot(300, &m_window, [&] { m_window.close(); });
    QElapsedTimer clock;
    clock.start();
    const std::string body =
        widgets::windowFetch(&m_window, Text::fromUtf8(server.url("/bg/1.gif")), {});
    EXPECT_FALSE(m_window.isVisible());
    // Closing the window ends the fetch within 3 s, long before the trickled body could arrive.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(body.empty());
}

}  // namespace
}  // namespace quelvo
