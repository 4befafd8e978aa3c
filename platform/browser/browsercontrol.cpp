#include "platform/browser/browsercontrol.h"

#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/browser/automationpage.h"
#include "platform/browser/pagetransport.h"
#include "platform/dom/channel.h"
#include "platform/windows/handles.h"

namespace quelvo {
namespace {

// Loads a renderer death can make the browser control go through, the first included.
constexpr int kLoadAttempts = 3;
// Sends of a navigation the engine dropped as an earlier load ended.
constexpr int kNavigationResends = 2;
// The engine learns of a dead renderer from its closed channel, within moments.
constexpr qint64 kDeathNoticeMs = 5000;

// The process has ended or is ending: it no longer exists, is a zombie not yet reaped, is on its
// way out, or has a kill waiting that it cannot refuse. The engine learns of it only later. Asked
// before every console request, so it reads with plain calls and allocates nothing.
bool processGone(qint64 pid) {
    if (pid <= 0)
        return false;
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%lld/stat", static_cast<long long>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0)
        return true;
    line[n] = '\0';
    // "pid (name) state ppid ...": the fields follow the last parenthesis, since the name may
    // hold one. Counted from there, field 0 is the state, 6 the flags, 28 the pending signals.
    const char* at = std::strrchr(line, ')');
    if (!at)
        return false;
    char state = '?';
    unsigned long long flags = 0;
    unsigned long long pending = 0;
    for (int field = 0; field <= 28 && (at = std::strchr(at, ' ')); ++field) {
        ++at;
        if (field == 0)
            state = *at;
        else if (field == 6)
            flags = std::strtoull(at, nullptr, 10);
        else if (field == 28)
            pending = std::strtoull(at, nullptr, 10);
    }
    constexpr unsigned long long kExiting = 0x4;  // PF_EXITING
    constexpr unsigned long long kKill = 1ull << (SIGKILL - 1);
    return state == 'Z' || state == 'X' || (flags & kExiting) || (pending & kKill);
}

QWidget* wrapIn(QWidget* parent, QWidget* child) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return parent;
}

// The same address as the browser writes it ("http://h" and "http://h/" are one).
QUrl normalAddress(const QUrl& url) {
    QUrl normal = url.adjusted(QUrl::NormalizePathSegments);
    if (normal.path().isEmpty() && !normal.host().isEmpty())
        normal.setPath("/");
    return normal;
}

bool sameAddress(const QUrl& a, const QUrl& b) {
    return normalAddress(a).matches(normalAddress(b), QUrl::None);
}

}  // namespace

BrowserControl::BrowserControl(QWidget* parent) : QWidget(parent) {
    auto* docObjectView = new QWidget(this);
    m_view = new QWebEngineView(docObjectView);
    m_page = new AutomationPage(m_view);
    m_view->setPage(m_page);
    m_page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    wrapIn(docObjectView, m_view);
    wrapIn(this, docObjectView);

    win::setWindowClass(this, "Shell Embedding");
    win::setWindowClass(docObjectView, "Shell DocObject View");
    win::setWindowClass(m_view, "Internet Explorer_Server");

    m_channel = std::make_shared<dom::Channel>(std::make_unique<PageTransport>(m_page));
    const win::UINT getObject = win::RegisterWindowMessageA("WM_HTML_GETOBJECT");
    std::weak_ptr<dom::Channel> channel = m_channel;
    QPointer<AutomationPage> page = m_page;
    win::setMessageHandler(m_view,
                           [getObject, channel, page](win::UINT msg, win::WPARAM,
                                                      win::LPARAM) -> std::optional<win::LRESULT> {
                               if (msg != getObject)
                                   return std::nullopt;
                               auto live = channel.lock();
                               if (!page || !live || !page->hasDocument() || page->rendererGone())
                                   return 0;
                               return win::issueDocumentToken(live);
                           });

    connect(m_page, &QWebEnginePage::loadFinished, this, &BrowserControl::loadFinished);
}

BrowserControl::~BrowserControl() = default;

void BrowserControl::navigate(const QUrl& url) {
    m_view->setUrl(url);
}

bool BrowserControl::load(const QUrl& url, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // A navigation sent to a renderer that is dead but not yet known to be fails, and the late
    // news of the death would then mark the next page's renderer as gone.
    awaitDeathNotice(deadline);
    for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
        bool died = false;
        const bool ok = loadOnce(url, deadline, died);
        if (ok && !m_page->rendererGone())
            return true;
        if (!died && !rendererLost())
            return false;
        awaitDeathNotice(deadline);
    }
    return false;
}

bool BrowserControl::loadOnce(const QUrl& url, QDeadlineTimer deadline, bool& died) {
    QEventLoop loop;
    bool ok = false;
    bool finished = false;
    const auto answer = [&](bool success) {
        ok = success;
        finished = true;
        loop.quit();
    };
    // A navigation started before this one (a form a click submitted) may end after this one
    // began; its end says nothing of this one. Ours has ended when the page shows the entry made
    // for our address (before any redirect), or when a load of our address failed to commit.
    const auto ours = [&] {
        const QWebEngineHistoryItem shown = m_page->history()->currentItem();
        return shown.isValid() && sameAddress(shown.originalUrl(), url);
    };
    // The engine may drop a navigation sent just as an earlier load ends: that end then leaves
    // nothing loading and ours never begins. It is sent again, a bounded number of times.
    int resends = 0;
    auto ended = connect(m_page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        if (ours()) {
            answer(success);
            return;
        }
        QTimer::singleShot(0, &loop, [&] {
            if (!finished && !m_page->isLoading() && !ours() && resends++ < kNavigationResends)
                navigate(url);
        });
    });
    auto failed = connect(m_page, &QWebEnginePage::loadingChanged, &loop,
                          [&](const QWebEngineLoadingInfo& info) {
                              if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus &&
                                  sameAddress(info.url(), url) && !ours())
                                  answer(false);
                          });
    // A dead renderer ends no load of ours: stop waiting so that the caller can load again.
    auto gone = connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop, [&] {
        died = true;
        answer(false);
    });
    QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
    navigate(url);
    if (!finished)
        loop.exec();
    disconnect(ended);
    disconnect(failed);
    disconnect(gone);
    return ok;
}

bool BrowserControl::rendererLost() const {
    return m_page->rendererGone() || processGone(m_page->renderProcessPid());
}

bool BrowserControl::revive(int timeoutMs) {
    if (!rendererLost())
        return true;
    const QUrl url = m_page->url().isEmpty() ? m_page->requestedUrl() : m_page->url();
    if (url.isEmpty())
        return false;
    return load(url, timeoutMs);
}

void BrowserControl::awaitDeathNotice(QDeadlineTimer deadline) {
    if (m_page->rendererGone() || !processGone(m_page->renderProcessPid()))
        return;
    QEventLoop loop;
    auto c = connect(m_page, &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::clamp<qint64>(deadline.remainingTime(), 0, kDeathNoticeMs), &loop,
                       &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(c);
}

win::HWND BrowserControl::documentWindow() const {
    return win::handleOf(m_view);
}

}  // namespace quelvo
