// Waiting for what a script waits for (a load its operation started, an element to appear), and
// a picture of the hidden page.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

#include "console/navigations.h"
#include "console/operations.h"
#include "platform/browser/browsercontrol.h"

namespace quelvo::console {
namespace {

int milliseconds(Arguments& a, int i) {
    const int ms = a.integer(i);
    if (ms < 0 || ms > 600000)
        throw RequestError("argument " + std::to_string(i + 1) + " must be 0 to 600000 ms");
    return ms;
}

void sleepFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QJsonValue waitForLoad(Session& s, Arguments& a) {
    return s.navigations().waitForLoad(milliseconds(a, 0));
}

// The element may come from a timer, a reply or a load: looked for again after a short sleep
// that grows to kMaxPollMs, so a long wait costs a few round trips a second and no spinning.
QJsonValue waitFor(Session& s, Arguments& a) {
    constexpr int kFirstPollMs = 10;
    constexpr int kMaxPollMs = 100;
    const Text key = a.text(0);
    const int mode = a.integer(1);
    const QDeadlineTimer deadline(milliseconds(a, 2), Qt::PreciseTimer);
    int poll = kFirstPollMs;
    for (;;) {
        dom::Ref element = s.page().GetElement(key, mode);
        if (!element.empty())
            return s.addRef(element);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return QJsonValue::Null;
        sleepFor(static_cast<int>(std::min<qint64>(left, poll)));
        poll = std::min(poll * 2, kMaxPollMs);
    }
}

QJsonValue screenshot(Session& s, Arguments& a) {
    constexpr int kDrawingMs = 2000;
    const QString path = QString::fromStdU16String(a.text(0).toUtf16());
    if (path.isEmpty())
        throw RequestError("argument 1 must name a file");
    // A page loaded a moment ago may not be drawn yet; a still page is not drawn again.
    s.navigations().waitForDrawing(kDrawingMs);
    const QImage image = s.browser()->grab().toImage();
    // Written whole or not at all: a failed write leaves no half picture behind.
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        throw RequestError("cannot write " + path.toStdString() + ": " + reason.toStdString());
    }
    return true;
}

const Registration registration{
    {"waitForLoad", waitForLoad},
    {"waitFor", waitFor},
    {"screenshot", screenshot},
};

}  // namespace
}  // namespace quelvo::console
