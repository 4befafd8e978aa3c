// The loads of the browser control's page, told by the console's requests they began under, so
// that a script can wait for the load its own operation started; and whether the page has been
// drawn since, so that a picture of it shows it.
#pragma once

#include <QMetaObject>
#include <QPointer>

#include <cstdint>

class QQuickWidget;
class QWebEnginePage;
class QWidget;

namespace quelvo::console {

class Navigations {
public:
    // A navigation that began no later than this after the previous request counts as its own.
    static constexpr int kGraceMs = 500;

    // `view` is the widget the page is drawn in (the drawing surface is found below it).
    Navigations(QWebEnginePage* page, QWidget* view);
    ~Navigations();
    Navigations(const Navigations&) = delete;
    Navigations& operator=(const Navigations&) = delete;

    // Called as each request line is taken up.
    void requestBegins() { ++m_request; }

    // Waits for the navigation that began since the previous request began, or one still
    // loading: true once it has loaded, false when it failed or after `timeoutMs`. When none
    // began, false once the grace (at most `timeoutMs`) has passed without one.
    bool waitForLoad(int timeoutMs);

    // Waits, at most `timeoutMs`, until the page has been drawn since its latest load finished:
    // a picture taken sooner may show the page before its first drawing.
    void waitForDrawing(int timeoutMs);

private:
    struct Load {
        std::uint64_t request = 0;  // the request under which it began
        bool finished = false;
        bool ok = false;
    };
    bool counts() const;
    // Chromium draws into a Qt Quick widget below the view, a new one when it changes renderer.
    QQuickWidget* surface();

    QPointer<QWebEnginePage> m_page;
    QMetaObject::Connection m_started;
    QMetaObject::Connection m_finished;
    QPointer<QWidget> m_view;
    QPointer<QQuickWidget> m_surface;
    QMetaObject::Connection m_drawing;
    bool m_drawnSinceLoad = false;
    // Drawn since the load and still since: a picture now shows the page.
    bool m_settled = false;
    std::uint64_t m_request = 0;
    bool m_any = false;
    Load m_latest;
};

}  // namespace quelvo::console
