#include "console/navigations.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>

namespace quelvo::console {

Navigations::Navigations(QWebEnginePage* page, QWidget* view) : m_page(page), m_view(view) {
    if (!page)
        return;
    m_started = QObject::connect(page, &QWebEnginePage::loadStarted, page, [this] {
        m_any = true;
        m_latest = Load{m_request, false, false};
    });
    m_finished = QObject::connect(page, &QWebEnginePage::loadFinished, page, [this](bool ok) {
        m_latest.finished = true;
        m_latest.ok = ok;
        surface();
        m_drawnSinceLoad = false;
        m_settled = false;
    });
}

Navigations::~Navigations() {
    QObject::disconnect(m_started);
    QObject::disconnect(m_finished);
    QObject::disconnect(m_drawing);
}

QQuickWidget* Navigations::surface() {
    QQuickWidget* now = m_view ? m_view->findChild<QQuickWidget*>() : nullptr;
    if (now != m_surface) {
        QObject::disconnect(m_drawing);
        m_surface = now;
        m_drawnSinceLoad = false;
        m_settled = false;
        if (now) {
            m_drawing = QObject::connect(now->quickWindow(), &QQuickWindow::afterRendering, now,
                                         [this] { m_drawnSinceLoad = true; });
        }
    }
    return now;
}

void Navigations::waitForDrawing(int timeoutMs) {
    // The first drawings after a load may still show the frame from before it: the page has been
    // drawn once it was drawn since the load and then stayed still for a moment.
    constexpr int kStillMs = 300;
    QQuickWidget* drawn = surface();
    if (!drawn || m_settled)
        return;
    const QDeadlineTimer deadline(timeoutMs);
    bool drewAgain = true;
    while (!deadline.hasExpired() && (drewAgain || !m_drawnSinceLoad)) {
        drewAgain = false;
        QEventLoop loop;
        QObject::connect(drawn->quickWindow(), &QQuickWindow::afterRendering, &loop, [&] {
            drewAgain = true;
            loop.quit();
        });
        QTimer::singleShot(std::min<qint64>(kStillMs, deadline.remainingTime()), &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
    m_settled = m_drawnSinceLoad;
}

bool Navigations::counts() const {
    // The waiting request is m_request; the one before it may have started the load.
    return m_any && (m_latest.request + 1 >= m_request || !m_latest.finished);
}

bool Navigations::waitForLoad(int timeoutMs) {
    if (!m_page)
        return false;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QEventLoop loop;
    const auto quit = [&loop] { loop.quit(); };
    // Each signal ends one turn of the loop; the state above says what it meant.
    const auto started = QObject::connect(m_page, &QWebEnginePage::loadStarted, &loop, quit);
    const auto finished = QObject::connect(m_page, &QWebEnginePage::loadFinished, &loop, quit);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, quit);
    const QDeadlineTimer grace(std::min(timeoutMs, kGraceMs), Qt::PreciseTimer);
    bool result = false;
    // Once a load counts it is followed to its end, even though it then lies a request back.
    bool counted = false;
    while (m_page) {
        counted = counted || counts();
        if (counted && m_latest.finished) {
            result = m_latest.ok;
            break;
        }
        const QDeadlineTimer until = counted ? deadline : grace;
        if (until.hasExpired())
            break;
        timer.start(static_cast<int>(until.remainingTime()));
        loop.exec();
    }
    QObject::disconnect(started);
    QObject::disconnect(finished);
    return result;
}

}  // namespace quelvo::console
