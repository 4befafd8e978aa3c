// Benchmark: InspectPage on a page with 2,000 links, 500 text inputs and 200 pictures, and on a
// page of 2,000 list links beside one script in the page doing the same marking, each run on a
// freshly loaded page. Every mark of every run is checked; a wrong one makes it exit 1.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWidget>

#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/browser/automationpage.h"
#include "platform/browser/browsercontrol.h"
#include "platform/browser/environment.h"
#include "platform/dom/dom.h"
#include "support/loopbackserver.h"
#include "webpage/webpage.h"

namespace {

// The page must hold exactly these counts: each run compares them with the loaded DOM and reports
// a run whose page falls short.
constexpr int kLinks = 2000;
constexpr int kInputs = 500;
constexpr int kPictures = 200;

// Everything sits in one form, so kCheckMarks can expect document.forms[0]; link i reads "link i"
// and input i holds "v" plus i, the texts that the check then expects with a mark appended.
std::string generatedPage() {
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bench</title>"
        "</head><body><form>";
    for (int i = 0; i < kLinks; ++i) {
        html += "<a href=\"p" + std::to_string(i) + ".html\">link " + std::to_string(i) + "</a> ";
    }
    for (int i = 0; i < kInputs; ++i)
        html += "<input type=\"text\" value=\"v" + std::to_string(i) + "\">";
    // Each picture is the same inline data GIF, so no picture needs a request to the loopback
    // server.
    for (int i = 0; i < kPictures; ++i) {
        html +=
            "<img alt=\"\" src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///"
            "yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\">";
    }
    return html + "</form></body></html>";
}

// 2,000 links as lists hold them, each with a title and markup in its text.
std::string listPage() {
    // Numbering starts at 1 here, matching the 1-based marks, so link n carries n in its address,
    // its title and its bold text alike.
    std::string html =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>list</title></head><body><ul>";
    for (int i = 1; i <= kLinks; ++i) {
        const std::string n = std::to_string(i);
        html += "<li><a href=\"#l" + n + "\" title=\"title of link " + n + "\">text of link <b>" +
                n + "</b></a></li>";
    }
    return html + "</ul></body></html>";
}

// The inspector's sixteen passes done by one script in the page: the bar to meet.
const char* kMarkingScript = R"((() => {
  const started = performance.now();
  const passes = [
    ['a', '', 'innerHTML', '<FONT color=#FF0000>[链接', ']</FONT>', ' 个链接]'],
    ['img', '', '', '', '', ' 个图片]'],
    ['form', '', 'value', '[表单', ']', ' 个表单]'],
    ['input', 'text', 'value', '[文本框', ']', ' 个文本框]'],
    ['textarea', '', 'innerText', '[多行文本框', ']', ' 个多行文本框]'],
    ['input', 'password', 'value', '[密码框', ']', ' 个密码框]'],
    ['input', 'submit', 'value', '[提交按钮', ']', ' 个提交按钮]'],
    ['input', 'reset', 'value', '[重置按钮', ']', ' 个重置按钮]'],
    ['input', 'file', 'value', '[文件框', ']', ' 个文件框]'],
    ['input', 'image', 'value', '[图形按钮', ']', ' 个图形按钮]'],
    ['input', 'button', 'value', '[按钮', ']', ' 个按钮]'],
    ['button', '', 'value', '[Button', ']', ' 个Button]'],
    ['input', 'radio', 'value', '[单选框', ']', ' 个单选框]'],
    ['input', 'checkbox', 'value', '[复选框', ']', ' 个复选框]'],
    ['select', '', 'value', '[组合框', ']', ' 个组合框]'],
    ['input', 'hidden', 'value', '[隐藏表单', ']', ' 个隐藏表单]'],
  ];
  for (const [tag, type, content, start, end, titleEnd] of passes) {
    const elements = document.getElementsByTagName(tag);
    const n = elements.length;
    let matches = 0;
    for (let i = 0; i < n; i++) {
      const el = elements.item(i);
      if (!el) continue;
      let number = i + 1;
      if (type) {
        if (el.type !== type && !(el.type === '' && type === 'text')) continue;
        number = ++matches;
      }
      if (content && content in el) el[content] = el[content] + start + number + end;
      el.title = el.title + '[第 ' + number + titleEnd;
    }
  }
  return performance.now() - started;
})())";

// The expected innerHTML has the tag in lower case with a quoted attribute because it is read back
// as the browser serialises it, not as the marking script wrote it. A wrong count and at most five
// bad links are reported; an empty string means all 2,000 are right.
const char* kCheckListMarks = R"((() => {
  const bad = [];
  const links = document.getElementsByTagName('a');
  if (links.length !== 2000) bad.push('links: ' + links.length);
  for (let i = 0; i < links.length && bad.length < 5; i++) {
    const n = i + 1;
    if (links[i].title !== 'title of link ' + n + '[第 ' + n + ' 个链接]' ||
        links[i].innerHTML !== 'text of link <b>' + n + '</b><font color="#FF0000">[链接' + n + ']</font>')
      bad.push('link ' + n);
  }
  return bad.join(', ');
})())";

// Two DOM calls: the collection from getElementsByTagName, then its length, narrowed to int.
int countOf(const quelvo::dom::Ref& doc, const char* tag) {
    return static_cast<int>(quelvo::dom::getNumber(
        quelvo::dom::getObject(doc, "getElementsByTagName", {quelvo::Text(tag)}), "length"));
}

// Checks every mark in the page's own world; gives "" when all are right, else what is wrong.
const char* kCheckMarks = R"((() => {
  const bad = [];
  const expect = (ok, what) => { if (!ok && bad.length < 5) bad.push(what); };
  const links = document.getElementsByTagName('a');
  for (let i = 0; i < links.length; i++) {
    expect(links[i].title === '[第 ' + (i + 1) + ' 个链接]' &&
           links[i].innerHTML === 'link ' + i + '<font color="#FF0000">[链接' + (i + 1) + ']</font>',
           'link ' + i);
  }
  const inputs = document.getElementsByTagName('input');
  for (let i = 0; i < inputs.length; i++) {
    expect(inputs[i].title === '[第 ' + (i + 1) + ' 个文本框]' &&
           inputs[i].value === 'v' + i + '[文本框' + (i + 1) + ']', 'input ' + i);
  }
  const pictures = document.getElementsByTagName('img');
  for (let i = 0; i < pictures.length; i++)
    expect(pictures[i].title === '[第 ' + (i + 1) + ' 个图片]', 'picture ' + i);
  expect(document.forms[0].title === '[第 1 个表单]', 'form');
  return bad.join(', ');
})())";

QString pageValue(quelvo::BrowserControl* browser, const char* code) {
    QString value = QStringLiteral("no answer");
    bool done = false;
    QEventLoop loop;
    browser->page()->runJavaScript(QString::fromUtf8(code), QWebEngineScript::MainWorld,
                                   [&](const QVariant& v) {
                                       value = v.toString();
                                       done = true;
                                       loop.quit();
                                   });
    // The flag covers a callback that has already run before this point; calling exec then would
    // wait for a quit that has already happened.
    if (!done)
        loop.exec();
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    quelvo::prepareBrowserEnvironment(/*offscreen=*/true);
    QApplication app(argc, argv);

    quelvo::test::LoopbackServer server;
    server.route("/bench.html",
                 quelvo::test::Response{200, "text/html; charset=utf-8", generatedPage()});

    QWidget host;
    host.resize(1024, 768);
    auto* browser = new quelvo::BrowserControl(&host);
    browser->resize(host.size());
    // With BENCH_HIDDEN set the host stays hidden; otherwise it is shown.
    if (!std::getenv("BENCH_HIDDEN"))
        host.show();
    QJsonObject result{{"benchmark", "inspect"}};
    QJsonArray errors;
    const QUrl address(QString::fromStdString(server.url("/bench.html")));
    // The document window handle is taken once and reused for every reload of the same control.
    const quelvo::win::HWND window = browser->documentWindow();
    constexpr int kColdRuns = 5;
    std::vector<double> elapsed;
    qint64 trips = 0;
    // Each run loads the page afresh: kCheckMarks expects exactly one mark on each element, so
    // marking an already marked page would fail the check.
    for (int run = 0; run < kColdRuns; ++run) {
        if (!browser->load(address)) {
            errors.append(QStringLiteral("run %1: page did not load").arg(run));
            break;
        }
        const quelvo::dom::Ref doc = quelvo::GetWindowDocument(window);
        // Element counts and the plain round-trip probe are recorded from the first run only.
        if (run == 0) {
            result.insert("links", countOf(doc, "a"));
            result.insert("inputs", countOf(doc, "input"));
            result.insert("pictures", countOf(doc, "img"));
            // The cost of one plain round trip on this page, for comparison.
            QElapsedTimer probe;
            probe.start();
            // 200 reads of the title, each one round trip; the total in nanoseconds over 200 and
            // then 1000 gives microseconds per trip, e.g. 4,000,000 ns gives 20 µs.
            for (int i = 0; i < 200; ++i)
                quelvo::dom::getText(doc, "title");
            result.insert("plainRoundTripUs",
                          static_cast<double>(probe.nsecsElapsed()) / 200 / 1000);
        }
        if (countOf(doc, "a") != kLinks || countOf(doc, "input") != kInputs ||
            countOf(doc, "img") != kPictures) {
            errors.append(QStringLiteral("run %1: the page lacks elements").arg(run));
        }

        // A new WebPage for each run, so each InspectPage call starts from a newly made object.
        quelvo::WebPage page;
        // The difference in the process-wide round-trip counter is the number of DOM trips
        // InspectPage made; trips keeps the last run's count only.
        const std::uint64_t tripsBefore = quelvo::dom::roundTrips();
        QElapsedTimer clock;
        clock.start();
        page.InspectPage(window);
        elapsed.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        trips = static_cast<qint64>(quelvo::dom::roundTrips() - tripsBefore);

        // The check runs after the clock is read, so its own cost stays out of the timing.
        const QString wrong = pageValue(browser, kCheckMarks);
        if (!wrong.isEmpty())
            errors.append(QStringLiteral("run %1: wrong marks: %2").arg(run).arg(wrong));
    }
    // The list page: the inspector and the one script, alternating, each on a fresh load.
    server.route("/list.html", quelvo::test::Response{200, "text/html; charset=utf-8", listPage()});
    const QUrl listAddress(QString::fromStdString(server.url("/list.html")));
    std::vector<double> inspectorMs;
    std::vector<double> scriptMs;
    std::vector<double> scriptInPageMs;
    qint64 listTrips = 0;
    // The list runs happen only when the generated page gave no errors; each run loads the page
    // twice, inspector first, then the script.
    for (int run = 0; run < kColdRuns && errors.isEmpty(); ++run) {
        for (bool byScript : {false, true}) {
            if (!browser->load(listAddress)) {
                errors.append(QStringLiteral("list run %1: page did not load").arg(run));
                // This break leaves only the inner loop, but the error it just added also stops
                // the outer loop at its next test.
                break;
            }
            QElapsedTimer clock;
            // scriptMs is measured from outside and so includes the trip to the page and back;
            // scriptInPageMs is the script's own performance.now figure.
            if (byScript) {
                clock.start();
                const double inPage = pageValue(browser, kMarkingScript).toDouble();
                scriptMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                scriptInPageMs.push_back(inPage);
            } else {
                quelvo::WebPage page;
                const std::uint64_t tripsBefore = quelvo::dom::roundTrips();
                clock.start();
                page.InspectPage(window);
                inspectorMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                // listTrips, like trips, keeps the count of the last run only.
                listTrips = static_cast<qint64>(quelvo::dom::roundTrips() - tripsBefore);
            }
            // The same check serves both sides, since the script writes the same titles and link
            // marks that the inspector is expected to write.
            const QString wrong = pageValue(browser, kCheckListMarks);
            if (!wrong.isEmpty()) {
                errors.append(QStringLiteral("list run %1 (%2): wrong marks: %3")
                                  .arg(run)
                                  .arg(byScript ? "script" : "inspector", wrong));
            }
        }
    }
    // Takes the upper median for even sizes: with five runs it is index 2, and with four it is
    // also index 2 of 0..3. Gives -1 when nothing was measured, e.g. when the list runs were
    // skipped.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? -1.0 : values[values.size() / 2];
    };
    const double inspectorMedian = median(inspectorMs);
    const double scriptMedian = median(scriptMs);
    // inspectorOverScript is how many times longer the inspector took than the whole script trip;
    // above 1 means the inspector was slower.
    result.insert("listPage", QJsonObject{{"links", kLinks},
                                          {"inspectorMedianMs", inspectorMedian},
                                          {"inspectorRoundTrips", listTrips},
                                          {"scriptMedianMs", scriptMedian},
                                          {"scriptInPageMedianMs", median(scriptInPageMs)},
                                          {"inspectorOverScript", inspectorMedian / scriptMedian}});

    // The runs are copied in load order before the sort that the median needs.
    QJsonArray runs;
    for (double ms : elapsed)
        runs.append(ms);
    std::sort(elapsed.begin(), elapsed.end());
    result.insert("coldRuns", runs);
    result.insert("medianElapsedMs", elapsed.empty() ? -1.0 : elapsed[elapsed.size() / 2]);
    result.insert("roundTrips", trips);
    result.insert("errors", errors);
    std::puts(QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    // Exit 1 when any load, count or mark check failed.
    return errors.isEmpty() ? 0 : 1;
}
