// The site as a server: where it listens, its data folder across runs, stopping, and the
// standalone executable.
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <utility>

#include "tests/skinsite/giftools.h"
#include "tests/skinsite/sitefixture.h"

namespace quelvo::test {
namespace {

namespace fs = std::filesystem;

// Whether a TCP connection to address:port is accepted.
bool connects(const char* address, int port) {
    // The dotted address text is parsed into the socket address, and the socket is closed whether
    // or not the connect succeeded, so a refused attempt leaves nothing open.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &addr.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// mkdtemp rewrites the six X characters inside the buffer itself and creates that folder, which is
// why the string's own data is passed and the same string is returned as the new folder's path.
fs::path makeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "quelvo-sitetest-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

using ServerTest = SiteTest;

TEST_F(ServerTest, ListensOnLoopbackOnly) {
    EXPECT_TRUE(connects("127.0.0.1", m_site->port()));
    // Another loopback address reaches every socket bound to all addresses, but not ours.
    EXPECT_FALSE(connects("127.0.0.2", m_site->port()));
}

// A second site asks for the port the fixture's site already holds; it must fail, name the address
// it tried, and keep port 0, while the first site goes on answering.
TEST_F(ServerTest, AGivenPortThatIsTakenFailsToStart) {
    skinsite::Options options;
    options.port = m_site->port();
    skinsite::SkinSite second(options);
    EXPECT_FALSE(second.start());
    EXPECT_NE(second.errorString().find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(second.port(), 0);
    EXPECT_EQ(get("/")->status, 200) << "the first site is disturbed";
}

// Resetting m_site destroys the fixture's site, and the folder it made for itself must go with it,
// even though it holds a picture just made.
TEST_F(ServerTest, OwnTemporaryDataFolderGoesWithTheSite) {
    const fs::path dir = dataDir();
    ASSERT_TRUE(fs::is_directory(dir / "bg"));
    EXPECT_EQ(post(profileForm("10001"))->status, 200);
    m_site.reset();
    EXPECT_FALSE(fs::exists(dir));
}

TEST_F(ServerTest, AGivenDataFolderIsKeptAndTakenUpAgain) {
    EXPECT_EQ(post(profileForm("10001"))->status, 200);
    const std::string picture = get("/bg/10001.gif")->body;

    const fs::path dir = makeTempDir();
    const fs::path bg = dir / "bg";
    fs::create_directories(bg);
    // Three pictures of an earlier run, oldest first by time (not by name), a temporary file a
    // crash left and a file that is not ours.
    const auto now = fs::file_time_type::clock::now();
    // Files get ages of 3, 2 and 1 hours for k = 0, 1, 2, so 30003 is oldest and 10001 newest;
    // sorting by name would rank them the other way round, and the test can tell which order the
    // site used.
    const char* earlier[] = {"30003", "20002", "10001"};
    for (int k = 0; k < 3; ++k) {
        const fs::path file = bg / (std::string(earlier[k]) + ".gif");
        std::ofstream(file, std::ios::binary) << picture;
        fs::last_write_time(file, now - std::chrono::hours(3 - k));
    }
    std::ofstream(bg / ".part-1-1.gif") << "half";
    std::ofstream(bg / "notes.txt") << "mine";

    skinsite::Options options;
    options.dataDir = dir.string();
    options.maxPictures = 2;
    {
        skinsite::SkinSite site(options);
        ASSERT_TRUE(site.start()) << site.errorString();
        httplib::Client c("127.0.0.1", site.port());
        EXPECT_EQ(c.Get("/bg/30003.gif")->status, 404) << "the oldest is over the bound";
        EXPECT_EQ(c.Get("/bg/20002.gif")->status, 200);
        auto res = c.Get("/bg/10001.gif");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->body, picture);
    }
    EXPECT_FALSE(fs::exists(bg / ".part-1-1.gif"));
    EXPECT_TRUE(fs::exists(bg / "notes.txt"));
    EXPECT_TRUE(fs::exists(bg / "10001.gif")) << "a given folder is not removed";
    fs::remove_all(dir);
}

// After one answer the keep-alive client leaves its connection open; stop runs on another thread
// so that a stop stuck on that connection shows as the 5 s wait timing out instead of hanging the
// test.
TEST_F(ServerTest, StopsPromptlyWhileAClientHoldsAnIdleConnection) {
    auto c = client();
    c->set_keep_alive(true);
    ASSERT_EQ(c->Get("/")->status, 200);
    auto stopped = std::async(std::launch::async, [this] { m_site->stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Waits out the stop even if the 5 s ran out, so the checks below never run against a site
    // that is still stopping.
    stopped.wait();
    EXPECT_FALSE(m_site->isRunning());
    // A Result that converts to false means no connection was made, so the stopped site no longer
    // listens.
    EXPECT_FALSE(client()->Get("/"));

    // And it can serve again.
    ASSERT_TRUE(m_site->start()) << m_site->errorString();
    EXPECT_EQ(get("/")->status, 200);
}

// With --port 0 the system picks a free port, so the address the program prints as its first
// output line is the only way the test learns where to connect.
TEST(SkinSiteExecutable, PrintsItsAddressServesAndEndsOnSigterm) {
    const fs::path dir = makeTempDir();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display and no platform chosen: the program must find its own way to paint.
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(QUELVO_SKINSITE_EXE,
                  {"--port", "0", "--data-dir", QString::fromStdString(dir.string())});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(process.waitForReadyRead(20000)) << process.readAllStandardError().toStdString();
    const std::string line = process.readLine().trimmed().toStdString();
    ASSERT_TRUE(line.starts_with("http://127.0.0.1:") && line.ends_with("/")) << line;
    const int port = std::stoi(line.substr(17));

    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20);
    EXPECT_EQ(c.Get("/")->status, 200);
    auto made =
        c.Post("/make", formEncode(profileForm("10001", 9)), "application/x-www-form-urlencoded");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 200);
    EXPECT_TRUE(decodeGif(c.Get("/bg/10001.gif")->body).ok);
    EXPECT_TRUE(fs::exists(dir / "bg" / "10001.gif"));

    // On Unix terminate() sends SIGTERM; exit code 0 with a normal exit shows the program handled
    // the signal rather than being killed by it.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    fs::remove_all(dir);
}

// The site's temporary folders in `tmp` (Qt may put its runtime folder there too).
int siteFolders(const fs::path& tmp) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(tmp))
        count += entry.path().filename().string().starts_with("quelvo-skinsite-");
    return count;
}

// Each signal ends the server cleanly: its temporary folder, with the pictures made, goes.
TEST(SkinSiteExecutable, EndsOnEachTerminationSignalAndLeavesNoPictures) {
    const fs::path tmp = makeTempDir();
    for (const auto& [name, signal] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT},
                                       std::pair{"SIGHUP", SIGHUP}}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // TMPDIR points the server's temporary folder into this test's own folder, so counting
        // there sees only that server's folders.
        env.insert("TMPDIR", QString::fromStdString(tmp.string()));
        process.setProcessEnvironment(env);
        process.start(QUELVO_SKINSITE_EXE, {"--own-account-only", "--secret-path"});
        ASSERT_TRUE(process.waitForStarted(10000)) << name;
        ASSERT_TRUE(process.waitForReadyRead(20000)) << name;
        const std::string line = process.readLine().trimmed().toStdString();
        // More than 17 + 34 characters holds only when at least one port digit, a slash, a
        // 32-character secret and a closing slash (35 characters) follow the host.
        ASSERT_TRUE(line.starts_with("http://127.0.0.1:") && line.size() > 17 + 34) << line;
        const int port = std::stoi(line.substr(17));
        // Everything from the first slash after the port, that is "/<secret>/", so appending
        // "make" gives the make address under the secret.
        const std::string secret = line.substr(line.find('/', 17));

        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20);
        auto made = c.Post(secret + "make", formEncode(profileForm("10001", 9)),
                           "application/x-www-form-urlencoded");
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->status, 200) << name;
        EXPECT_EQ(siteFolders(tmp), 1) << name;

        // The signal is sent with kill, since QProcess itself only offers SIGTERM and SIGKILL.
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(20000)) << name;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_EQ(process.exitCode(), 0) << name;
        EXPECT_EQ(siteFolders(tmp), 0) << name << ": the temporary folder is left";
    }
    fs::remove_all(tmp);
}

TEST(SkinSiteExecutable, RefusesBadArguments) {
    // Exit code 2 is expected for a port out of range, a port that is not a number, a missing
    // value and an unknown option.
    for (QStringList args : {QStringList{"--port", "70000"}, QStringList{"--port", "x"},
                             QStringList{"--port"}, QStringList{"--what"}}) {
        QProcess process;
        process.start(QUELVO_SKINSITE_EXE, args);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
    }
}

}  // namespace
}  // namespace quelvo::test
