// quelvo-console as a script drives it: one JSON request per line, one answer per line.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "support/loopbackserver.h"

extern char** environ;

namespace quelvo {
namespace {

std::vector<QJsonObject> runConsole(const std::vector<std::string>& lines,
                                    QByteArray* errors = nullptr) {
    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    EXPECT_TRUE(console.waitForStarted(10000));
    for (const std::string& line : lines)
        console.write(QByteArray::fromStdString(line + "\n"));
    console.closeWriteChannel();
    EXPECT_TRUE(console.waitForFinished(60000));
    EXPECT_EQ(console.exitCode(), 0);
    if (errors)
        *errors = console.readAllStandardError();
    std::vector<QJsonObject> answers;
    for (const QByteArray& line : console.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        QJsonDocument doc = QJsonDocument::fromJson(line);
        EXPECT_TRUE(doc.isObject()) << line.toStdString();
        answers.push_back(doc.object());
    }
    return answers;
}

TEST(Console, ScriptedSessionAndBadLines) {
    test::LoopbackServer server(test::fixturesDir("webpage"));
    const std::string url = server.url("/make.html");
    std::vector<QJsonObject> a = runConsole({
        R"({"id": 1, "op": "load", "args": [")" + url + R"("]})",
        R"({"id": 2, "op": "Bind", "args": [null, null]})",
        R"({"id": 3, "op": "browserWindow"})",
        "this is not json",
        R"({"id": 5, "op": "NoSuchOperation"})",
        R"({"id": 6, "op": "SetFieldValue", "args": ["qq", "zero", "x"]})",
        R"({"id": 7, "op": "GetFieldValue", "args": ["qq"]})",
    });
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0]["result"], true);
    EXPECT_EQ(a[1]["result"], false);  // neither document nor window given
    ASSERT_TRUE(a[2]["result"].isDouble());
    EXPECT_TRUE(a[3]["id"].isNull());
    EXPECT_TRUE(a[3]["error"].toString().startsWith("malformed JSON"));
    EXPECT_EQ(a[4]["id"], 5);
    EXPECT_TRUE(a[4]["error"].toString().contains("NoSuchOperation"));
    EXPECT_TRUE(a[5]["error"].toString().contains("argument 2"));
    EXPECT_TRUE(a[6]["error"].toString().contains("argument 2 is missing"));

    const qint64 window = a[2]["result"].toInteger();
    a = runConsole({
        R"({"id": 1, "op": "load", "args": [")" + url + R"("]})",
        R"({"id": 2, "op": "Bind", "args": [null, )" + std::to_string(window) + "]}",
        R"({"id": 3, "op": "SetFieldValue", "args": ["qq", 0, "12345"]})",
        R"({"id": 4, "op": "SetFieldValue", "args": ["usernick", 0, "小明 😀"]})",
        R"({"id": 5, "op": "GetFieldValue", "args": ["usernick", 0]})",
        R"({"id": 6, "op": "ClickButton", "args": ["btnmake", 1]})",
        R"({"id": 7, "op": "GetPageText", "args": ["title"]})",
        R"({"id": 8, "op": "GetElement", "args": ["qq", 0]})",
        R"({"id": 9, "op": "release", "args": [{"ref": "r1"}]})",
        R"({"id": 10, "op": "release", "args": [{"ref": "r1"}]})",
        R"({"id": 11, "op": "GetElement", "args": ["missing", 0]})",
        R"({"id": 12, "op": "quit"})",
        R"({"id": 13, "op": "GetPageText", "args": ["title"]})",
    });
    ASSERT_EQ(a.size(), 12u);  // nothing after quit
    EXPECT_EQ(a[1]["result"], true);
    EXPECT_EQ(a[2]["result"], true);
    EXPECT_EQ(a[4]["result"], QString::fromUtf8("小明 😀"));
    EXPECT_EQ(a[5]["result"], true);
    EXPECT_EQ(a[6]["result"], QString::fromUtf8("made:12345|小明 😀||||||||||"));
    EXPECT_EQ(a[7]["result"].toObject()["ref"], "r1");
    EXPECT_EQ(a[8]["result"], true);
    EXPECT_EQ(a[9]["result"], false);
    EXPECT_TRUE(a[10]["result"].isNull());
}

// The next answer line of a running console, parsed; an empty object when none came in time.
QJsonObject nextAnswer(QProcess& console, int timeoutMs = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!console.canReadLine()) {
        const int left = timeoutMs - static_cast<int>(clock.elapsed());
        if (left <= 0 || !console.waitForReadyRead(left))
            return {};
    }
    return QJsonDocument::fromJson(console.readLine()).object();
}

// Answers gathered while more requests wait still leave in bounded time: the first is not held
// behind a long request queued after it, and the last comes while the input stays open.
TEST(Console, GatheredAnswersLeaveWithoutWaitingForLaterRequests) {
    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    ASSERT_TRUE(console.waitForStarted(10000));
    console.write(R"({"id": 1, "op": "browserWindow"})"
                  "\n");
    ASSERT_EQ(nextAnswer(console)["id"], 1);  // the console is up

    QElapsedTimer clock;
    clock.start();
    console.write(R"({"id": 2, "op": "browserWindow"})"
                  "\n"
                  R"({"id": 3, "op": "wait", "args": [3000]})"
                  "\n"
                  R"({"id": 4, "op": "browserWindow"})"
                  "\n");
    EXPECT_EQ(nextAnswer(console)["id"], 2);
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(nextAnswer(console)["id"], 3);
    EXPECT_GE(clock.elapsed(), 3000);
    EXPECT_EQ(nextAnswer(console)["id"], 4);

    console.write(R"({"id": 5, "op": "quit"})"
                  "\n");
    EXPECT_EQ(nextAnswer(console)["id"], 5);
    console.closeWriteChannel();
    EXPECT_TRUE(console.waitForFinished(60000));
    EXPECT_EQ(console.exitCode(), 0);
}

// A console started on plain pipes: `in` is written by the test, `out` read by it.
struct PipedConsole {
    pid_t pid = 0;
    int in = -1;
    int out = -1;
};

PipedConsole spawnConsole(bool nonBlockingOutput) {
    int in[2];
    int out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return {};
    if (nonBlockingOutput)
        ::fcntl(out[1], F_SETFL, ::fcntl(out[1], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    char* argv[] = {const_cast<char*>(QUELVO_CONSOLE), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, QUELVO_CONSOLE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return {};
    }
    return {pid, in[1], out[0]};
}

// A parent may hand the console a non-blocking output pipe. Answers that do not fit while the
// reader is slow must wait for room, not be dropped.
TEST(Console, NonBlockingOutputLosesNoAnswer) {
    const PipedConsole console = spawnConsole(true);
    ASSERT_NE(console.pid, 0);
    const pid_t pid = console.pid;
    const int in[2] = {-1, console.in};
    const int out[2] = {console.out, -1};

    // About 50 KB of requests (less than the input pipe holds) ask for about 100 KB of answers
    // (more than the output pipe holds).
    const int count = 2000;
    std::string requests;
    for (int i = 1; i <= count; ++i)
        requests += R"({"id":)" + std::to_string(i) + R"(,"op":"NoSuch"})" + "\n";
    ASSERT_EQ(::write(in[1], requests.data(), requests.size()),
              static_cast<ssize_t>(requests.size()));
    ::close(in[1]);

    // Nothing is read until the output pipe is nearly full or the console is gone.
    int status = 0;
    bool exited = false;
    QElapsedTimer clock;
    clock.start();
    for (int queued = 0; !exited && queued < 60000 && clock.elapsed() < 60000;) {
        QThread::msleep(20);
        ASSERT_EQ(::ioctl(out[0], FIONREAD, &queued), 0);
        exited = ::waitpid(pid, &status, WNOHANG) == pid;
    }
    QByteArray output;
    char buffer[65536];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, n);
    ::close(out[0]);
    if (!exited) {
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const QList<QByteArray> lines = output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), count);
    for (int i = 0; i < count; ++i) {
        const QJsonObject answer = QJsonDocument::fromJson(lines[i]).object();
        ASSERT_EQ(answer["id"], i + 1) << lines[i].toStdString();
        ASSERT_TRUE(answer["error"].toString().contains("NoSuch"));
    }
}

// A writer that pipes requests faster than they are answered waits: while one request runs, the
// console reads only a bounded queue ahead, however much is offered.
TEST(Console, AFasterWriterWaitsInsteadOfFillingMemory) {
    const PipedConsole console = spawnConsole(false);
    ASSERT_NE(console.pid, 0);
    const std::string first = R"({"id": 1, "op": "browserWindow"})"
                              "\n";
    ASSERT_EQ(::write(console.in, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    char answer[4096];
    ASSERT_GT(::read(console.out, answer, sizeof answer), 0);  // the console is up

    const std::string hold = R"({"id": 2, "op": "wait", "args": [120000]})"
                             "\n";
    ASSERT_EQ(::write(console.in, hold.data(), hold.size()), static_cast<ssize_t>(hold.size()));
    ASSERT_EQ(::fcntl(console.in, F_SETFL, ::fcntl(console.in, F_GETFL) | O_NONBLOCK), 0);
    std::string flood;
    for (int i = 0; i < 4096; ++i)
        flood += R"({"id": 3, "op": "NoSuch"})"
                 "\n";
    const std::size_t offered = std::size_t{16} << 20;
    std::size_t accepted = 0;
    // Until all is taken, or the pipe has taken nothing for two seconds on end.
    while (accepted < offered) {
        const std::size_t at = accepted % flood.size();
        const ssize_t n = ::write(console.in, flood.data() + at, flood.size() - at);
        if (n > 0) {
            accepted += static_cast<std::size_t>(n);
            continue;
        }
        ASSERT_EQ(errno, EAGAIN);
        pollfd room{console.in, POLLOUT, 0};
        if (::poll(&room, 1, 2000) == 0)
            break;
    }
    ::kill(console.pid, SIGKILL);
    ::waitpid(console.pid, nullptr, 0);
    ::close(console.in);
    ::close(console.out);
    // The pipe, one read of 64 KiB and the reader's 1 MiB budget.
    EXPECT_LT(accepted, std::size_t{4} << 20) << "of " << offered << " bytes offered";
}

// Input the reader must survive: one line over the 16 MiB cap gets an error and the next line is
// answered; many lines queued behind a request that runs a while are all answered, in order, in
// bounded time (splitting that moves the queue up for every line takes hours on them).
TEST(Console, HugeLineAndManyQueuedLines) {
    std::vector<std::string> lines;
    lines.push_back(R"({"id": 1, "op": "wait", "args": [3000]})");
    lines.push_back(R"({"id": 2, "op": "wait", "args": [0], "pad": ")" +
                    std::string(std::size_t{20} << 20, 'x') + R"("})");
    lines.push_back(R"({"id": 3, "op": "wait", "args": [0]})");
    const int queued = 300000;
    for (int i = 0; i < queued; ++i)
        lines.push_back(R"({"id": )" + std::to_string(4 + i) + R"(, "op": "NoSuch"})");
    const std::vector<QJsonObject> a = runConsole(lines);
    ASSERT_EQ(a.size(), static_cast<std::size_t>(3 + queued));
    EXPECT_EQ(a[0]["result"], true);
    EXPECT_TRUE(a[1]["id"].isNull());
    EXPECT_TRUE(a[1]["error"].toString().contains("16 MiB"));
    EXPECT_EQ(a[2]["id"], 3);
    EXPECT_EQ(a[2]["result"], true);
    EXPECT_EQ(a[3]["id"], 4);
    EXPECT_EQ(a.back()["id"], 3 + queued);
    EXPECT_TRUE(a.back()["error"].toString().contains("NoSuch"));
}

// A page that answers every call with another alert: the console answers them, stops telling of
// them once the storm is plain, and every call still ends within its time-out.
TEST(Console, DialogStormDoesNotStallTheConsole) {
    test::LoopbackServer server;
    server.route("/storm.html",
                 test::Response{200, "text/html; charset=utf-8",
                                "<title>storm</title><button name=\"btnmake\" "
                                "onclick=\"for (;;) alert('again')\">make</button>"});
    QElapsedTimer clock;
    clock.start();
    QByteArray errors;
    const std::string load =
        R"({"id": 1, "op": "load", "args": [")" + server.url("/storm.html") + R"("]})";
    std::vector<QJsonObject> a =
        runConsole({load, R"({"id": 2, "op": "Bind", "args": [null, null]})",
                    R"({"id": 3, "op": "browserWindow"})", R"({"id": 4, "op": "quit"})"});
    ASSERT_EQ(a.size(), 4u);
    const std::string window = std::to_string(a[2]["result"].toInteger());
    a = runConsole(
        {load, R"({"id": 2, "op": "Bind", "args": [null, )" + window + "]}",
         R"({"id": 3, "op": "ClickButton", "args": ["btnmake", 1]})",
         R"({"id": 4, "op": "GetPageText", "args": ["title"]})", R"({"id": 5, "op": "quit"})"},
        &errors);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[1]["result"], true);
    EXPECT_EQ(a[3]["result"], "");  // the page never answers
    EXPECT_LT(clock.elapsed(), 50000);
    EXPECT_EQ(errors.count("page alert: again\n"), 3) << errors.left(2000).toStdString();
    EXPECT_EQ(errors.count("page blocked: again\n"), 1);
}

// Every operation that takes a number, given extreme ones in each: the console answers each call
// and is still there after a pause (a box asked of the engine at its full size crashed it half a
// second after the answer).
TEST(Console, ExtremeNumbersInEveryOperationLeaveTheConsoleRunning) {
    test::LoopbackServer server;
    server.route("/all.html",
                 test::Response{200, "text/html; charset=utf-8",
                                "<title>all</title><form name=\"f\"><input id=\"qq\" name=\"qq\">"
                                "<select name=\"s\"><option>a</option></select>"
                                "<input type=\"radio\" name=\"r\"><input type=\"checkbox\" "
                                "name=\"c\"></form><a href=\"#\">l</a><iframe name=\"fr\" "
                                "srcdoc=\"x\"></iframe>"});
    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    ASSERT_TRUE(console.waitForStarted(10000));
    int id = 0;
    const auto ask = [&](const std::string& op, const std::string& args) {
        const std::string line = R"({"id": )" + std::to_string(++id) + R"(, "op": ")" + op +
                                 R"(", "args": [)" + args + "]}\n";
        console.write(QByteArray::fromStdString(line));
        return nextAnswer(console);
    };
    ASSERT_EQ(ask("load", "\"" + server.url("/all.html") + "\"")["result"], true);
    const std::string window = std::to_string(ask("browserWindow", "")["result"].toInteger());

    // N stands for the number; each line is one operation and its arguments.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"ShowPopup", R"(N, N, N, N, "<b>x</b>", N, N, N)"},
        {"ShowPopup", R"(0, 0, N, N, "x")"},
        {"ClickLink", R"("l", N)"},
        {"ClickButton", R"("b", N)"},
        {"SetFieldValue", R"("qq", N, "x")"},
        {"GetFieldValue", R"("qq", N)"},
        {"GetElement", R"("qq", N)"},
        {"GetSelectedText", "N"},
        {"ElementAtPoint", "N, N"},
        {"GetFrame", R"("fr", N)"},
        {"GetFrameElement", R"("fr", N)"},
        {"GetForm", R"("f", N)"},
        {"ColorToHtml", "N"},
        {"FindBrowserWindow", "N"},
        {"GetWindowClassName", "N"},
        {"GetWindowDocument", "N"},
        {"DocumentFromWindow", "N, null"},
        {"InspectPage", "N"},
        {"SubmitForm", R"("f", N)"},
    };
    const std::vector<std::string> groupCalls = {"IsChecked", "Check", "Uncheck", "GetValue"};
    const std::vector<std::string> selectCalls = {"GetOptionText", "GetOptionValue",
                                                  "SetSelectedIndex"};
    for (const char* n : {"2147483647", "-2147483648", "4294967295", "40000", "16384", "-1"}) {
        SCOPED_TRACE(n);
        const auto withN = [&](std::string args) {
            for (std::size_t at; (at = args.find('N')) != std::string::npos;)
                args.replace(at, 1, n);
            return args;
        };
        ASSERT_EQ(ask("Bind", "null, " + window)["result"], true);
        for (const auto& [op, args] : calls) {
            const QJsonObject answer = ask(op, withN(args));
            ASSERT_FALSE(answer.isEmpty()) << op << " ended the console";
            EXPECT_FALSE(answer.contains("error"))
                << op << ": " << answer["error"].toString().toStdString();
        }
        std::vector<std::string> objects;
        for (const char* getter : {"GetRadioGroup", "GetCheckboxGroup"}) {
            const QJsonObject group = ask(getter, getter[3] == 'R' ? R"("r")" : R"("c")");
            const std::string name = group["result"].toObject()["object"].toString().toStdString();
            for (const std::string& method : groupCalls)
                ASSERT_FALSE(ask(name + "." + method, n).isEmpty()) << method;
        }
        const std::string box = ask("GetSelectBox", R"("s", 0)")["result"]
                                    .toObject()["object"]
                                    .toString()
                                    .toStdString();
        for (const std::string& method : selectCalls)
            ASSERT_FALSE(ask(box + "." + method, n).isEmpty()) << method;
        ASSERT_FALSE(ask(box + ".SetOptionText", std::string(n) + R"(, "t")").isEmpty());
        ASSERT_FALSE(ask(box + ".SetOptionValue", std::string(n) + R"(, "t")").isEmpty());
        ASSERT_FALSE(ask("Bind", "null, " + withN("N")).isEmpty());

        // A fault may strike after the answer: the next request comes after a pause.
        ASSERT_EQ(ask("wait", "500")["result"], true);
        ASSERT_EQ(ask("load", "\"" + server.url("/all.html") + "\"")["result"], true);
    }
    console.write("{\"id\": 0, \"op\": \"quit\"}\n");
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(console.exitCode(), 0);
}

// The renderer processes below `pid`: the engine forks them from its zygote, a child of `pid`,
// and they keep its command line; every process further down than a child is one.
std::vector<pid_t> renderersBelow(pid_t pid) {
    std::map<pid_t, pid_t> parents;
    for (const QFileInfo& entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t child = entry.fileName().toInt(&number);
        QFile stat(entry.filePath() + "/stat");
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents[child] = fields[1].toInt();
    }
    std::vector<pid_t> renderers;
    for (const auto& [child, parent] : parents) {
        if (parent == pid)
            continue;
        pid_t up = parent;
        while (up > 1 && up != pid && parents.count(up))
            up = parents[up];
        if (up == pid)
            renderers.push_back(child);
    }
    return renderers;
}

// Killing the renderer (as a crash or the out-of-memory killer would) and sending the next request
// at once: a load works and so does the binding after it; a Bind with no load finds the page
// loaded again. Each round kills anew, since the death can meet a request at any moment.
TEST(Console, RequestsRightAfterTheRendererDiesGetAWorkingPage) {
    test::LoopbackServer server(test::fixturesDir("webpage"));
    const std::string url = server.url("/make.html");
    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    ASSERT_TRUE(console.waitForStarted(10000));
    int id = 0;
    const auto ask = [&](const std::string& op, const std::string& args) -> QJsonValue {
        console.write(QByteArray::fromStdString(R"({"id": )" + std::to_string(++id) +
                                                R"(, "op": ")" + op + R"(", "args": [)" + args +
                                                "]}\n"));
        return nextAnswer(console)["result"];
    };
    const std::string load = "\"" + url + "\"";
    ASSERT_EQ(ask("load", load), true);
    const std::string bind = "null, " + std::to_string(ask("browserWindow", "").toInteger());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const std::vector<pid_t> renderers =
            renderersBelow(static_cast<pid_t>(console.processId()));
        ASSERT_FALSE(renderers.empty());
        for (pid_t renderer : renderers)
            ::kill(renderer, SIGKILL);
        if (round % 2 == 0) {
            EXPECT_EQ(ask("load", load), true);
        }
        EXPECT_EQ(ask("Bind", bind), true);
        EXPECT_EQ(ask("SetFieldValue", R"("qq", 0, "12345")"), true);
        EXPECT_EQ(ask("GetFieldValue", R"("qq", 0)"), "12345");
    }
    console.write("{\"id\": 0, \"op\": \"quit\"}\n");
    ASSERT_TRUE(console.waitForFinished(30000));
    EXPECT_EQ(console.exitCode(), 0);
}

// A page's dialog and log texts are the page's to choose: a line break in them must not end the
// report and let the page forge one of its own, and a huge one must not flood the reader. Each
// stays one line, escaped, and a text past the cap is cut.
TEST(Console, PageTextsCannotForgeReportsOrFloodThem) {
    test::LoopbackServer server;
    server.route("/forge.html",
                 test::Response{200, "text/html; charset=utf-8",
                                "<title>forge</title><button name=\"btnmake\" onclick=\""
                                "console.error('two\\r\\npage console: forged\\u0000\\\\end');"
                                "console.error('y'.repeat(100000));"
                                "alert('one\\npage alert: forged\\t\u7ec8')\">make</button>"});
    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    ASSERT_TRUE(console.waitForStarted(10000));
    const auto ask = [&](const std::string& line) -> QJsonValue {
        console.write(QByteArray::fromStdString(line + "\n"));
        while (!console.canReadLine() && console.waitForReadyRead(60000)) {
        }
        return QJsonDocument::fromJson(console.readLine()).object().value("result");
    };
    EXPECT_EQ(ask(R"({"id": 1, "op": "load", "args": [")" + server.url("/forge.html") + "\"]}"),
              true);
    const std::string window =
        std::to_string(ask(R"({"id": 2, "op": "browserWindow"})").toInteger());
    EXPECT_EQ(ask(R"({"id": 3, "op": "Bind", "args": [null, )" + window + "]}"), true);
    EXPECT_EQ(ask(R"({"id": 4, "op": "ClickButton", "args": ["btnmake", 1]})"), true);
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    // The log message travels apart from the dialog: wait until both are told.
    while (clock.elapsed() < 60000 &&
           (!errors.contains("page alert:") || !errors.contains("page console: y"))) {
        console.waitForReadyRead(200);
        errors += console.readAllStandardError();
    }
    console.write("{\"id\": 5, \"op\": \"quit\"}\n");
    ASSERT_TRUE(console.waitForFinished(30000));
    errors += console.readAllStandardError();
    EXPECT_EQ(console.exitCode(), 0);

    const QList<QByteArray> lines = errors.split('\n');
    EXPECT_TRUE(lines.contains(QByteArray("page alert: one\\npage alert: forged\\t") +
                               QString::fromUtf8("\u7ec8").toUtf8()))
        << errors.toStdString();
    EXPECT_TRUE(
        lines.contains(QByteArray("page console: two\\r\\npage console: forged\\u0000\\\\end")))
        << errors.toStdString();
    for (const QByteArray& line : lines)
        EXPECT_FALSE(line.startsWith("page alert: forged") ||
                     line.startsWith("page console: forged"))
            << line.toStdString();
    EXPECT_TRUE(lines.contains("page console: " + QByteArray(65536, 'y') + "\u2026"))
        << "a long text is cut at the cap";
}

// `load` answers for the navigation it started: a form a click submitted just before may end its
// own load while ours is still on the way, and that end must not be taken for ours.
TEST(Console, LoadAfterASubmittingClickAnswersForTheAddressLoaded) {
    test::LoopbackServer server;
    server.route("/form.html",
                 test::Response{200, "text/html; charset=utf-8",
                                "<title>form</title><form action=\"/result\"><input name=q "
                                "value=x><input type=submit name=btnmake value=go></form>"});
    // The result's picture ends its load while the address loaded next is still on the way.
    server.route("/result", test::Response{200, "text/html; charset=utf-8",
                                           "<title>result</title><img src=\"/picture.gif\">"});
    server.route("/picture.gif", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return test::Response{200, "image/gif", "GIF89a"};
    });
    server.route("/target.html", [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return test::Response{200, "text/html; charset=utf-8", "<title>target</title>"};
    });

    QProcess console;
    console.start(QUELVO_CONSOLE, {});
    ASSERT_TRUE(console.waitForStarted(10000));
    int id = 0;
    const auto ask = [&](const std::string& op, const std::string& args) {
        console.write(QByteArray::fromStdString(R"({"id": )" + std::to_string(++id) +
                                                R"(, "op": ")" + op + R"(", "args": [)" + args +
                                                "]}\n"));
        return nextAnswer(console).value("result");
    };
    const std::string window = std::to_string(ask("browserWindow", "").toInteger());
    const std::string quote = "\"";
    int wrong = 0;
    for (int i = 0; i < 100 && wrong < 3; ++i) {
        ASSERT_EQ(ask("load", quote + server.url("/form.html") + quote), true);
        ASSERT_EQ(ask("Bind", "null, " + window), true);
        ASSERT_EQ(ask("ClickButton", R"("btnmake", 1)"), true);
        // The submitted form's result is there, its picture still loading.
        bool submitted = false;
        for (int poll = 0; poll < 1000 && !submitted; ++poll) {
            submitted = ask("Bind", "null, " + window) == true &&
                        ask("GetPageText", R"("title")") == "result";
            if (!submitted)
                ask("wait", "5");
        }
        ASSERT_TRUE(submitted) << "try " << i;
        const QJsonValue loaded = ask("load", quote + server.url("/target.html") + quote);
        const QJsonValue bound = ask("Bind", "null, " + window);
        const QString title = ask("GetPageText", R"("title")").toString();
        if (loaded != true || bound != true || title != "target") {
            ++wrong;
            ADD_FAILURE() << "try " << i << ": load " << loaded.toVariant().toString().toStdString()
                          << ", the bound page is \"" << title.toStdString() << "\"";
        }
    }
    ask("quit", "");
    console.closeWriteChannel();
    EXPECT_TRUE(console.waitForFinished(60000));
}

}  // namespace
}  // namespace quelvo
