// The embedded browser control: a host window whose document window answers "WM_HTML_GETOBJECT".
#pragma once

#include <QDeadlineTimer>
#include <QUrl>
#include <QWidget>

#include <memory>

#include "platform/windows/windows.h"

class QWebEngineView;

namespace quelvo {

namespace dom {
class Channel;
}
class AutomationPage;

class BrowserControl : public QWidget {
    Q_OBJECT
public:
    explicit BrowserControl(QWidget* parent = nullptr);
    ~BrowserControl() override;

    void navigate(const QUrl& url);
    // Loads `url` and waits (handling events) until it has loaded; false on failure or time-out.
    // A renderer that died just before or during the load does not fail it: the load waits for
    // the engine to notice and goes again in a new renderer.
    bool load(const QUrl& url, int timeoutMs = 15000);

    // The page's renderer has died (crashed, killed, out of memory): the engine has said so, or
    // its process is already gone before the engine noticed.
    bool rendererLost() const;
    // When the renderer is lost, loads the page's address again in a new one; true when there
    // is a live renderer afterwards.
    bool revive(int timeoutMs = 15000);

    AutomationPage* page() const { return m_page; }
    QWebEngineView* view() const { return m_view; }
    // The window of class "Internet Explorer_Server" below this host.
    win::HWND documentWindow() const;
    const std::shared_ptr<dom::Channel>& channel() const { return m_channel; }

signals:
    void loadFinished(bool ok);

private:
    // Waits until the engine has told of a renderer death whose process is already gone.
    void awaitDeathNotice(QDeadlineTimer deadline);
    // One load of `url`; `died` tells whether the renderer died meanwhile.
    bool loadOnce(const QUrl& url, QDeadlineTimer deadline, bool& died);

    QWebEngineView* m_view = nullptr;
    AutomationPage* m_page = nullptr;
    std::shared_ptr<dom::Channel> m_channel;
};

}  // namespace quelvo
