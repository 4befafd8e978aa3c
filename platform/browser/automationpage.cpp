/*
 * Sets up the page that injects the bridge scripts and a document-created mark into the isolated
 * world, tracks whether the renderer and the current document are live, and decides whether page
 * dialogs are shown, answered at once or blocked. Each dialog handler opens a DialogScope and asks
 * admitDialog, which counts dialogs arriving within kStormGapMs of the previous close into one
 * storm and reports them. A started load clears the popup boxes, the storm state and the document
 * flag. The console mark or a finished load sets that flag again.
 */
#include "platform/browser/automationpage.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "platform/browser/popupoverlays.h"
#include "platform/widgets/messagebox.h"

namespace quelvo {

// Keeps dialogOpen() true while a handler runs. On leaving, it restarts the timer admitDialog
// measures gaps from, so a storm's gap counts from when a dialog closed, not when it opened.
class AutomationPage::DialogScope {
public:
    explicit DialogScope(AutomationPage* page) : m_page(page) { ++m_page->m_dialogDepth; }
    ~DialogScope() {
        --m_page->m_dialogDepth;
        m_page->m_sinceDialog.start();
    }

private:
    AutomationPage* m_page;
};

QString bridgeSource() {
    // Built once and cached in a function-local static. A file that fails to open is skipped. The
    // "\n;\n" between files keeps one file's last statement from running into the next.
    static const QString source = [] {
        // Helpers first (they define the globals the bridge looks for), the bridge last.
        QDir dir(":/quelvo/js");
        QStringList names = dir.entryList({"*.js"}, QDir::Files, QDir::Name);
        // Moves bridge.js to the end whatever its sorted place: "a.js, bridge.js, c.js" becomes
        // "a.js, c.js, bridge.js".
        names.removeAll("bridge.js");
        names.append("bridge.js");
        QString all;
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll()) + "\n;\n";
        }
        return all;
    }();
    return source;
}

AutomationPage::AutomationPage(QObject* parent) : QWebEnginePage(parent) {
    QWebEngineScript bridge;
    bridge.setName("quelvo-bridge");
    bridge.setSourceCode(bridgeSource());
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::ApplicationWorld);
    bridge.setRunsOnSubFrames(true);
    scripts().insert(bridge);

    // Tells the native side that the main frame's new document exists, long before its pictures
    // have loaded.
    m_documentMark = QStringLiteral("quelvo-document-%1-%2")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'))
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
    // The mark is two system-random 64-bit values, each padded to 16 hex digits, and it is logged
    // only by the top frame. A page's own logging is therefore unlikely to match it, and subframe
    // documents do not set hasDocument.
    QWebEngineScript created;
    created.setName("quelvo-document");
    created.setSourceCode(
        QStringLiteral("if (window.top === window) console.debug('%1');").arg(m_documentMark));
    created.setInjectionPoint(QWebEngineScript::DocumentCreation);
    created.setWorldId(QWebEngineScript::ApplicationWorld);
    created.setRunsOnSubFrames(false);
    scripts().insert(created);

    // The boxes belong to the document that made them.
    m_popups = new PopupOverlays(this);
    // The document of a page being left is not the one a caller asked for: a binding made now
    // would act on the old page, so there is none until the new one exists.
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        // Clearing these here lets a load in a fresh renderer count as live again. It also lifts a
        // block the user chose on the previous page.
        m_rendererGone = false;
        m_hasDocument = false;
        m_popups->clear();
        resetDialogs();
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { m_hasDocument = true; });
    // callsAborted ends nested waits on this page at once instead of at their time-out.
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_rendererGone = true;
        emit callsAborted();
    });
}

void AutomationPage::showPopupChanges(const QString& changes) {
    m_popups->apply(changes);
}

QWidget* AutomationPage::dialogParent() const {
    QWidget* view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

void AutomationPage::resetDialogs() {
    m_dialogsBlocked = false;
    m_stormCount = 0;
    m_sinceDialog.invalidate();
}

bool AutomationPage::admitDialog(const QString& kind, const QString& msg) {
    if (m_dialogsBlocked)
        return false;
    // A dialog 1 s after the last close raises the count, say from 3 to 4. One after 3 s or more,
    // or the first since a load, starts again at 1.
    const bool soon = m_sinceDialog.isValid() && m_sinceDialog.elapsed() < kStormGapMs;
    m_stormCount = soon ? m_stormCount + 1 : 1;
    // Nobody reads boxes answered by themselves: past the storm's offer they are blocked, so a
    // page cannot flood the reporter.
    if (m_policy == PageDialogPolicy::AnswerOk && m_stormCount > kStormLength) {
        m_dialogsBlocked = true;
        if (m_reporter)
            m_reporter("blocked", msg);
        return false;
    }
    if (m_reporter)
        m_reporter(kind, msg);
    return true;
}

namespace {

QCheckBox* blockOffer(QWidget* parent) {
    auto* offer = new QCheckBox(AutomationPage::tr("阻止此网页再显示对话框"), parent);
    offer->setObjectName("blockDialogs");
    return offer;
}

}  // namespace

bool AutomationPage::showBox(const QString& msg, bool withCancel) {
    // The window may be destroyed during the nested exec; the QPointer then reads null rather than
    // dangling.
    const QPointer<QWidget> asking = dialogParent();
    QMessageBox box(QMessageBox::NoIcon, tr("网页消息"), msg,
                    withCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok,
                    widgets::boxOwner(asking));
    // Page texts are shown as characters: markup and pictures in them are never drawn.
    box.setTextFormat(Qt::PlainText);
    // True from the third dialog of a storm (count >= 3). Ticking the box blocks all later dialogs
    // until the next load.
    if (stormOffersBlock())
        box.setCheckBox(blockOffer(&box));
    const bool ok = box.exec() == QMessageBox::Ok;
    widgets::reactivateAfterBox(asking.data());
    if (box.checkBox() && box.checkBox()->isChecked())
        m_dialogsBlocked = true;
    return ok;
}

void AutomationPage::javaScriptAlert(const QUrl&, const QString& msg) {
    DialogScope scope(this);
    // Under AnswerOk an admitted alert is only reported, never shown.
    if (!admitDialog("alert", msg) || m_policy == PageDialogPolicy::AnswerOk)
        return;
    showBox(msg, false);
}

bool AutomationPage::javaScriptConfirm(const QUrl&, const QString& msg) {
    DialogScope scope(this);
    if (!admitDialog("confirm", msg))
        return m_policy == PageDialogPolicy::AnswerOk;  // a blocked question is declined
    if (m_policy == PageDialogPolicy::AnswerOk)
        return true;
    return showBox(msg, true);
}

bool AutomationPage::javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                                      QString* result) {
    DialogScope scope(this);
    const bool admitted = admitDialog("prompt", msg);
    // Under AnswerOk even a blocked prompt gets the default value and true. Only under Show does a
    // block decline it.
    if (m_policy == PageDialogPolicy::AnswerOk) {
        *result = defaultValue;
        return true;
    }
    if (!admitted)
        return false;

    const QPointer<QWidget> asking = dialogParent();
    QDialog dialog(widgets::boxOwner(asking));
    dialog.setWindowTitle(tr("网页消息"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(msg, &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    auto* edit = new QLineEdit(defaultValue, &dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    // All widgets here are children of the stack dialog and go with it when the method returns.
    QCheckBox* offer = stormOffersBlock() ? blockOffer(&dialog) : nullptr;
    if (offer)
        layout->addWidget(offer);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const bool ok = dialog.exec() == QDialog::Accepted;
    widgets::reactivateAfterBox(asking.data());
    if (offer && offer->isChecked())
        m_dialogsBlocked = true;
    if (ok)
        *result = edit->text();
    return ok;
}

void AutomationPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                              const QString& message, int line,
                                              const QString& source) {
    // The mark is consumed here, never passed to the console sink. It can set hasDocument long
    // before loadFinished does.
    if (message == m_documentMark) {
        m_hasDocument = true;
        return;
    }
    if (m_console)
        m_console(static_cast<int>(level), message, line, source);
}

}  // namespace quelvo
