// quelvo-console: one browser control driven by WebPage operations read as JSON lines.
#include <QApplication>
#include <QByteArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <optional>

#include "console/answers.h"
#include "console/linereader.h"
#include "console/options.h"
#include "console/reports.h"
#include "console/requests.h"
#include "platform/browser/automationpage.h"
#include "platform/browser/browsercontrol.h"
#include "platform/browser/environment.h"
#include "platform/windows/handles.h"

int main(int argc, char** argv) {
    if (const auto code = quelvo::console::answerInfoOptions(argc, argv))
        return *code;
    quelvo::prepareBrowserEnvironment();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    QWidget host;
    host.setWindowTitle("quelvo-console");
    host.resize(1024, 768);
    auto* browser = new quelvo::BrowserControl(&host);
    browser->resize(host.size());
    browser->page()->setDialogPolicy(quelvo::PageDialogPolicy::AnswerOk);
    const auto report = [](const QByteArray& line) {
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    };
    browser->page()->setDialogReporter([report](const QString& kind, const QString& text) {
        report(quelvo::console::reportLine(kind.toUtf8().constData(), text));
    });
    browser->page()->setConsoleSink(
        [report](int level, const QString& message, int, const QString&) {
            if (level > 0)
                report(quelvo::console::reportLine("console", message));
        });
    quelvo::win::handleOf(&host);
    host.show();

    quelvo::console::Session session(&host, browser);
    quelvo::console::LineReader reader;
    quelvo::console::Answers answers(STDOUT_FILENO);
    bool busy = false;
    bool eof = false;
    // The answer to a line over the reader's cap; the lines after it are read as usual.
    const auto handleLine = [&](const quelvo::console::InputLine& read) {
        if (read.overLong) {
            answers.add({{"id", QJsonValue::Null}, {"error", "request line longer than 16 MiB"}},
                        reader.ready());
            return;
        }
        const QByteArray line = read.text.trimmed();
        if (line.isEmpty())
            return;
        // A renderer that died since the last request (crashed, killed, out of memory) leaves a
        // page that answers nothing: every request finds the page loaded again. A binding made
        // before is of the dead document; the script binds again.
        if (browser->rendererLost())
            browser->revive();
        answers.add(quelvo::console::handleRequest(session, line), reader.ready());
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        // While a request runs, lines are read ahead only up to the reader's budget; past it the
        // input rests until the request is over and the writer waits in its pipe.
        if (busy && reader.full()) {
            input.setEnabled(false);
            return;
        }
        char buffer[65536];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            reader.append(buffer, static_cast<qsizetype>(n));
        if (n <= 0) {
            eof = true;
            input.setEnabled(false);
        }
        // A request can run nested event loops: lines that arrive meanwhile wait their turn.
        if (busy)
            return;
        busy = true;
        while (!session.quitRequested) {
            std::optional<quelvo::console::InputLine> line = reader.next();
            if (!line && eof)
                line = reader.rest();
            if (!line)
                break;
            handleLine(*line);
        }
        answers.flush();
        busy = false;
        if (eof || session.quitRequested)
            app.quit();
        else
            input.setEnabled(true);
    });
    return app.exec();
}
