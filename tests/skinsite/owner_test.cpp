// The in-process site serves its own run alone: other local accounts are turned away before a
// byte is read, and every address lies below a secret path, so nobody who does not know it can
// read, replace or remove a picture.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>

#include "skinsite/peerowner.h"
#include "tests/skinsite/giftools.h"
#include "tests/skinsite/rawclient.h"
#include "tests/skinsite/sitefixture.h"

namespace quelvo::test {
namespace {

constexpr uid_t nobody = 65534;

struct ForeignAttempt {
    bool connected = false;
    long received = -1;  // bytes of an answer
    bool closed = false;
};

// A child process that becomes `nobody`, connects to 127.0.0.1:`port`, sends `request` and
// reads for at most 5 s. Only async-signal-safe calls run in the child.
ForeignAttempt attemptAsNobody(int port, const std::string& request) {
    int report[2];
    if (::pipe(report) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(report[0]);
        long result[3] = {0, -1, 0};
        if (::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_port = htons(static_cast<uint16_t>(port));
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                result[0] = 1;
                result[1] = 0;
                [[maybe_unused]] ssize_t sent =
                    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
                char chunk[4096];
                for (int tenth = 0; tenth < 50; ++tenth) {
                    pollfd pfd{fd, POLLIN, 0};
                    if (::poll(&pfd, 1, 100) <= 0)
                        continue;
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                    if (n <= 0) {
                        result[2] = 1;
                        break;
                    }
                    result[1] += n;
                }
            }
        }
        [[maybe_unused]] ssize_t written = ::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    long result[3] = {0, -1, 0};
    const bool read = ::read(report[0], result, sizeof result) == sizeof result;
    ::close(report[0]);
    ::waitpid(pid, nullptr, 0);
    if (!read)
        return {};
    return {result[0] == 1, result[1], result[2] == 1};
}

class OwnSiteTest : public SiteTest {
protected:
    skinsite::Options siteOptions() const override {
        skinsite::Options options = SiteTest::siteOptions();
        options.ownAccountOnly = true;
        options.secretPath = m_secret;
        return options;
    }
    std::string at(const std::string& path) const { return "/" + m_secret + path; }
    std::string host() const { return "127.0.0.1:" + std::to_string(m_site->port()); }
    httplib::Result make(const FormFields& form) const {
        return client()->Post(at("/make"), formEncode(form), "application/x-www-form-urlencoded");
    }

    const std::string m_secret = skinsite::randomSecretPath();
};

TEST_F(OwnSiteTest, TheSecretIsRandomAndTheAddressCarriesIt) {
    ASSERT_EQ(m_secret.size(), 32u);
    EXPECT_NE(m_secret, skinsite::randomSecretPath());
    EXPECT_EQ(m_site->baseUrl(),
              "http://127.0.0.1:" + std::to_string(m_site->port()) + "/" + m_secret + "/");
}

TEST_F(OwnSiteTest, AnotherAccountIsClosedUnanswered) {
    ASSERT_EQ(::geteuid(), 0u) << "the test plays another account through setuid";
    ASSERT_EQ(make(profileForm("10001"))->status, 200);
    const std::string request = "GET " + at("/bg/10001.gif") + " HTTP/1.1\r\nHost: " + host() +
                                "\r\nConnection: close\r\n\r\n";
    const ForeignAttempt foreign = attemptAsNobody(m_site->port(), request);
    ASSERT_TRUE(foreign.connected);
    EXPECT_EQ(foreign.received, 0) << "another account got an answer";
    EXPECT_TRUE(foreign.closed);

    // The same request from this account is answered.
    RawClient own(m_site->port());
    own.send(request);
    EXPECT_TRUE(own.readUntilClosed(20000));
    EXPECT_EQ(own.status(), 200);
}

TEST_F(OwnSiteTest, WithoutTheSecretPathNothingIsFoundAndNothingIsTouched) {
    ASSERT_EQ(make(profileForm("10001"))->status, 200);
    const std::string picture = get(at("/bg/10001.gif"))->body;
    ASSERT_TRUE(decodeGif(picture).ok);
    const auto before = folderContents(dataDir());

    std::string other = m_secret;
    other[0] = other[0] == 'a' ? 'b' : 'a';
    for (const std::string& path :
         {std::string("/"), std::string("/index.html"), std::string("/1.html"),
          std::string("/img/pifu/bg1.gif"), std::string("/bg/10001.gif"), "/" + m_secret,
          "/" + other + "/", "/" + other + "/bg/10001.gif", "/x/" + m_secret + "/"}) {
        auto res = get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        EXPECT_EQ(res->body.find(m_secret), std::string::npos) << path << ": gives the secret away";
    }
    // A make that would fail (a bad template) and one that would replace the picture.
    for (const char* number : {"0", "2"}) {
        FormFields form = profileForm("10001");
        setField(form, "template", number);
        auto res = client()->Post("/make", formEncode(form), "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
    }
    EXPECT_EQ(folderContents(dataDir()), before);
    EXPECT_EQ(get(at("/bg/10001.gif"))->body, picture);

    // Below the secret every page is there, and the error page leads back to it.
    EXPECT_EQ(get(at("/"))->status, 200);
    EXPECT_EQ(get(at("/7.html"))->status, 200);
    EXPECT_TRUE(decodeGif(get(at("/img/pifu/bg7.gif"))->body).ok);
    auto missing = get(at("/nothing"));
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("href=\"/" + m_secret + "/\""), std::string::npos);
}

// A make whose head came behind a preview on the same connection, its body later: the secret is
// taken off its address once.
TEST_F(OwnSiteTest, AMakeBehindAnotherRequestOnTheConnectionIsServed) {
    const std::string body = formEncode(profileForm("10001", 3));
    RawClient raw(m_site->port());
    raw.send("GET " + at("/img/pifu/bg3.gif") + " HTTP/1.1\r\nHost: " + host() + "\r\n\r\nPOST " +
             at("/make") + " HTTP/1.1\r\nHost: " + host() +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\nConnection: close\r\n"
             "Content-Length: " +
             std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 5));
    ASSERT_TRUE(raw.readHead(20000));
    EXPECT_EQ(raw.status(), 200);
    raw.send(body.substr(5));
    ASSERT_TRUE(raw.readUntilClosed(20000));
    const std::size_t second = raw.received().find("HTTP/1.1 ", 9);
    ASSERT_NE(second, std::string::npos) << raw.received().substr(0, 300);
    EXPECT_EQ(raw.received().substr(second, 12), "HTTP/1.1 200");
    EXPECT_EQ(get(at("/bg/10001.gif"))->status, 200);
}

// The kernel's answer on both ways of asking, for this account and for another.
TEST(PeerOwner, NamesTheAccountAtTheOtherEnd) {
    ASSERT_EQ(::geteuid(), 0u) << "the test plays another account through setuid";
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const int port = ntohs(addr.sin_port);

    {
        RawClient own(port);
        const int accepted = ::accept(listener, nullptr, nullptr);
        EXPECT_EQ(skinsite::loopbackPeerOwner(accepted), ::geteuid());
        EXPECT_EQ(skinsite::loopbackPeerOwnerFromProc(accepted), ::geteuid());
        ::close(accepted);
    }

    // The child holds its connection for up to 5 s while it waits for an answer.
    int accepted = -1;
    std::optional<uid_t> byDiag, byProc;
    std::thread asker([&] {
        accepted = ::accept(listener, nullptr, nullptr);
        byDiag = skinsite::loopbackPeerOwner(accepted);
        byProc = skinsite::loopbackPeerOwnerFromProc(accepted);
        ::close(accepted);
    });
    attemptAsNobody(port, "x");
    asker.join();
    EXPECT_EQ(byDiag, nobody);
    EXPECT_EQ(byProc, nobody);
    ::close(listener);
}

}  // namespace
}  // namespace quelvo::test
