// The making window: twelve profile items, the make sequence on the hidden skin-site page, the
// finished picture and its saving to the desktop.
#pragma once

#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "skinsite/fields.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QUrl;

namespace quelvo {
class BrowserControl;
class PictureBox;
class WebPage;
}  // namespace quelvo

namespace quelvo::app {

class MakingWindow : public QWidget {
    Q_OBJECT
public:
    // Client size; with the frame the window is about 408 × 410.
    static constexpr int kClientWidth = 402;
    static constexpr int kClientHeight = 381;
    static constexpr int kItemCount = 12;
    // Upper bound of the wait for the finished picture; it ends as soon as a fresh one is there.
    static constexpr int kMakeWaitMs = 20000;
    // How often the wait asks the site for the picture.
    static constexpr int kPollMs = 300;
    static constexpr int kShowWaitMs = 100;
    // Reloads of the template page after renderer deaths between two presses: a page that kills
    // its renderer each time it loads is not loaded forever.
    static constexpr int kDeathReloads = 2;
    // Upper bound of a press's wait for the template page when it finds none to make on.
    static constexpr int kPageWaitMs = 15000;
    // Characters (code points) a profile item may have on the bundled site; a longer one is
    // marked while it is typed and refused by the make with the reason.
    static constexpr int kItemMaxLength = static_cast<int>(skinsite::maxFieldCharacters);
    // What a box holds at most (UTF-16 units): far above any site's item.
    static constexpr int kBoxCapacity = 1 << 20;

    // Builds the window from its layout, copies the main window's QQ number into `编辑框1` and
    // points the hidden browser at the site's index page.
    explicit MakingWindow(QWidget* parent = nullptr);
    ~MakingWindow() override;

    // The making window that is open now, or nullptr: there is at most one.
    static MakingWindow* openWindow();
    // Opens a new making window (no parent, not blocking, deleted when closed), or brings the
    // open one to the front, restored when minimised, without running its created step again.
    static MakingWindow* open();

    // Makes the hidden browser go to `address`.
    void navigate(const Text& address);

    // `编辑框1` … `编辑框12`, numbered from 1.
    QLineEdit* itemBox(int number) const {
        return m_items.at(static_cast<std::size_t>(number - 1));
    }
    PictureBox* pictureBox() const { return m_picture; }
    QLabel* instructions() const { return m_instructions; }
    QPushButton* makeButton() const { return m_makeButton; }
    QPushButton* saveButton() const { return m_saveButton; }
    BrowserControl* browser() const { return m_browser; }
    // Shows how long the current make still waits; when no make waits, which item is too long
    // for the bundled site, or nothing.
    QLabel* countdownLabel() const { return m_countdown; }

    // `按钮1` "立即制作": bind, fill the twelve fields, click the page's make button, wait for the
    // finished picture (until it differs from what its address gave before the click, at most
    // kMakeWaitMs) and show it, then bring the chosen template's page back for the next press.
    // A press that finds no document or no make button loads the template page, waits for it (at
    // most kPageWaitMs) and goes on; when it still finds no make button nothing is made and the
    // user is told; after a renderer death the page loads again and the user is asked to press
    // once more. Handles events while it waits, so it may run nested; a close meanwhile ends it
    // quietly, and the window is deleted only after the last make ends.
    void make();
    // `按钮2` "下载图片到桌面": writes the picture's bytes to the desktop as "空间皮肤.gif" and
    // names the file, with its path, below the picture.
    void save();

    // The field ids of the site's page, in the order the items are sent.
    static const std::array<const char*, kItemCount>& fieldIds();

signals:
    // A make has just set the finished picture.
    void pictureShown();
    // The user closed the window; its deletion follows.
    void windowClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class Countdown;
    class MakeScope;
    void updateCountdown();
    // Deleted, or closed and waiting for its deletion: a make then ends without touching it.
    static bool gone(const QPointer<MakingWindow>& window);
    // Asks `address` every kPollMs until it gives a picture other than `before`, or once more
    // after `deadline`; returns the last answer, or nothing when the window went meanwhile.
    std::string waitForPicture(const Text& address, const std::string& before,
                               QDeadlineTimer deadline);
    // Why the items cannot be sent to the site as they stand, or nothing.
    std::optional<QString> itemsRefusal() const;
    // Marks the items too long for the bundled site and names the first below the picture.
    void showItemLengths();
    // The address of m_pageAddress as the browser is sent to it.
    QUrl pageUrl() const;
    // After a make: the chosen template's page again, once the site's result page has loaded.
    void reopenTemplatePage();
    // Loads the chosen template's page, waits until it has loaded (at most kPageWaitMs) and binds
    // the page object to it; false when it did not come, the binding failed or the window went.
    bool bindOnTemplatePage(WebPage& page);
    // Sets the twelve fields and clicks the make button; whether it was clicked.
    static bool fillAndClick(WebPage& page, const std::array<Text, kItemCount>& values);
    // Below the picture while nothing else is shown there: the file the last save wrote.
    void showSavedFile(const Text& path);
    QString savedFileNote() const;

    std::array<QLineEdit*, kItemCount> m_items{};
    QLabel* m_captions = nullptr;
    PictureBox* m_picture = nullptr;
    QLabel* m_instructions = nullptr;
    QLabel* m_countdown = nullptr;
    QPushButton* m_makeButton = nullptr;
    QPushButton* m_saveButton = nullptr;
    BrowserControl* m_browser = nullptr;
    QTimer* m_countdownTicker = nullptr;
    // Deadlines of the long waits in progress, innermost last.
    std::vector<QDeadlineTimer> m_waits;
    // The page the browser was last sent to: the chosen template's, or the index page.
    Text m_pageAddress;
    // Shown below the picture while no make waits.
    QString m_hint;
    // The file the last save wrote, with its path.
    QString m_savedFile;
    // The template page's return after a make, while the result page still loads.
    QMetaObject::Connection m_reopen;
    bool m_closed = false;
    // Makes on the stack now; a close during them defers the deletion to the last one's end.
    int m_makesRunning = 0;
    bool m_deleteAfterMakes = false;
    // The template page is loading again after its renderer died.
    bool m_reloadingAfterDeath = false;
    int m_deathReloads = 0;
};

// The result of the latest binding by any make, application-wide: 1 means bound, 0 not yet
// bound or refused.
int lastBindingResult();

// The desktop file's name.
inline constexpr const char* kDesktopFileName = "空间皮肤.gif";

}  // namespace quelvo::app
