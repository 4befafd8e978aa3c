// Fetch of a web resource against real loopback servers: cpp-httplib, and a raw one to misbehave.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/http/fetch.h"
#include "rawserver.h"
#include "support/loopbackserver.h"

namespace quelvo {
namespace {

using http::fetch;
using http::FetchOptions;
using test::httpResponse;
using test::RawReply;
using test::RawServer;

// Wraps a UTF-8 address in the program's Text type, which is what fetch and urlFromAddress take.
Text address(const std::string& utf8) {
    return Text::fromUtf8(utf8);
}

// The request line is everything before the first CRLF of the head; with no CRLF, find gives npos
// and the whole head is returned.
std::string requestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

// The value of the first header called `name` (any case), or nullopt.
std::optional<std::string> header(const std::string& head, const std::string& name) {
    // Header lines begin after the first CRLF, so the request line is never matched as a header.
    std::size_t pos = head.find("\r\n");
    // The pos + 2 < size test stops at a CRLF that ends the head, where no further line begins;
    // the blank line closing the head has no colon and is passed over.
    while (pos != std::string::npos && pos + 2 < head.size()) {
        std::size_t start = pos + 2;
        // If no CRLF follows, end is npos and substr takes the rest of the head as the last line.
        std::size_t end = head.find("\r\n", start);
        std::string line = head.substr(start, end - start);
        std::size_t colon = line.find(':');
        // The colon must sit exactly at name.size(), so a name matches only over its full length:
        // "Host" matches "host: x" (colon at 4) but not "Hostname: x".
        if (colon == name.size() &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            // Spaces after the colon are skipped; a header with nothing after its colon gives an
            // empty string, not nullopt.
            std::size_t value = line.find_first_not_of(' ', colon + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        // The next line starts after this one's CRLF; npos ends the loop.
        pos = end;
    }
    return std::nullopt;
}

// Milliseconds since construction on the steady clock, so a change of the wall clock cannot move
// the measured times.
struct Stopwatch {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long ms() const {
        return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
    }
};

// An answer that ignores the request head and gives every connection the same reply.
RawServer::Answer always(RawReply reply) {
    return [reply](const std::string&) { return reply; };
}

// A port on 127.0.0.1 held by a socket that is bound and never listens: connections to it are
// refused for as long as it lives, and nothing else can take the port meanwhile.
class RefusingPort {
public:
    // The address is zero-initialised, so port 0 asks the kernel for any free loopback port, which
    // getsockname then reads back.
    RefusingPort() : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // If socket, bind or getsockname fails, m_port stays 0, which the test checks before using
        // it.
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~RefusingPort() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // Copying is deleted because two copies would close the same descriptor twice.
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

// A file outside any server, to show that a file: address never reaches it.
std::string secretFile() {
    // The file is written on every call, so the path names a real, readable file whose content
    // must never come back from a fetch.
    auto path = std::filesystem::temp_directory_path() / "quelvo_fetch_secret.txt";
    std::ofstream(path) << "secret";
    return path.string();
}

TEST(FetchTest, ReturnsTheBodyWhateverTheStatus) {
    test::LoopbackServer server;
    // The bytes hold a NUL, so the length 15 is given rather than taken from the first NUL.
    const std::string picture("GIF89a\x01\x00\x01\x00\x00\xff\x00,;", 15);
    struct Case {
        const char* path;
        test::Response response;
    } cases[] = {
        {"/bg/1.gif", {200, "image/gif", picture}},
        {"/missing.gif", {404, "text/html", "<html><body>404 no such skin</body></html>"}},
        {"/broken", {500, "text/plain", "server error"}},
        {"/empty", {200, "image/gif", ""}},
    };
    // Every route is set before any fetch runs.
    for (const Case& c : cases)
        server.route(c.path, c.response);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The 404 and 500 bodies come back as they are: the status does not turn a body into empty
        // bytes.
        EXPECT_EQ(fetch(address(server.url(c.path))), c.response.body);
    }
    // The server's own error page for a path it has no route for.
    EXPECT_EQ(fetch(address(server.url("/nowhere"))), "<html><body>not found</body></html>");
}

TEST(FetchTest, SendsOneHttp10GetWithTheProgramsHeaders) {
    // RawServer records each request head it receives, so the test can read exactly what fetch
    // sent.
    RawServer server(always({httpResponse(200, "ok")}));
    ASSERT_EQ(fetch(address(server.url("/bg/12345.gif"))), "ok");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& head = requests[0];
    // The request line carries the path as given and the 1.0 protocol version.
    EXPECT_EQ(requestLine(head), "GET /bg/12345.gif HTTP/1.0");
    EXPECT_EQ(header(head, "User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    EXPECT_EQ(header(head, "Accept"), "*/*");
    EXPECT_EQ(header(head, "Cache-Control"), "no-cache");
    EXPECT_EQ(header(head, "Pragma"), "no-cache");
    // Host carries the port the server listens on, not only the address.
    EXPECT_EQ(header(head, "Host"), "127.0.0.1:" + std::to_string(server.port()));
    // A compressed body would come back still compressed.
    EXPECT_EQ(header(head, "Accept-Encoding"), std::nullopt);
}

TEST(FetchTest, FollowsRedirectsAcrossServersWithTheSameRequest) {
    test::LoopbackServer target;
    target.route("/bg/7.gif", test::Response{200, "image/gif", "finished picture"});
    // The raw server answers /first with a relative redirect to itself and any other path with an
    // absolute one to the cpp-httplib server, so it sees exactly two requests.
    RawServer server([&target](const std::string& head) -> RawReply {
        if (requestLine(head).starts_with("GET /first ")) {
            return {httpResponse(302, "moved", true, "Location: /second\r\n")};
        }
        return {httpResponse(301, "moved", true, "Location: " + target.url("/bg/7.gif") + "\r\n")};
    });
    EXPECT_EQ(fetch(address(server.url("/first"))), "finished picture");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The relative Location was resolved against the first server's address.
    EXPECT_EQ(requestLine(requests[1]), "GET /second HTTP/1.0");
    // The request after a redirect still carries the program's headers.
    EXPECT_EQ(header(requests[1], "Cache-Control"), "no-cache");
}

TEST(FetchTest, RedirectLoopsAndRedirectsToOtherSchemesGiveEmptyBytes) {
    // Every request is redirected to the same path, so only a limit on followed redirects can end
    // the fetch.
    RawServer loop(always({httpResponse(302, "moved", true, "Location: /loop\r\n")}));
    EXPECT_EQ(fetch(address(loop.url("/loop"))), "");
    // The fetch gives up within eleven requests to the looping server.
    EXPECT_LE(loop.requests().size(), 11u);

    RawServer toFile(
        always({httpResponse(302, "moved", true, "Location: file://" + secretFile() + "\r\n")}));
    // A Location naming a file: address is not followed, so the secret file's content never comes
    // back.
    EXPECT_EQ(fetch(address(toFile.url("/a"))), "");
}

TEST(FetchTest, AddressesThatCannotBeFetchedGiveEmptyBytesAndSendNothing) {
    RawServer server(always({httpResponse(200, "should not be reached")}));
    // The cases point at this live server, so any one that connected would show in connections().
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
    const std::string cases[] = {
        "",
        "not an address",
        "http://",
        "http://[::1/x",
        "http://127.0.0.1:99999/x",
        hostPort + "/x",  // no scheme: none is guessed
        "ftp://" + hostPort + "/x",
        "gopher://" + hostPort + "/x",
        "file://" + secretFile(),
    };
    for (const std::string& a : cases) {
        SCOPED_TRACE(a);
        // Each case gives empty bytes rather than an error or an exception.
        EXPECT_EQ(fetch(address(a)), "");
    }
    // Not one case opened a connection.
    EXPECT_EQ(server.connections(), 0);
}

TEST(FetchTest, RefusedConnectionGivesEmptyBytes) {
    // The port stays held, and refusing, for the whole test.
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    Stopwatch watch;
    EXPECT_EQ(fetch(address("http://127.0.0.1:" + std::to_string(refusing.port()) + "/bg/1.gif")),
              "");
    // Refused at once, not left to the connect time-out.
    EXPECT_LT(watch.ms(), 20000);
}

TEST(FetchTest, ConnectTimeOutEndsAConnectThatIsNeverAnswered) {
    // A listener that never accepts, with its one-place queue taken: the kernel drops further
    // handshakes, so a connect hangs until the client gives up.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 again lets the kernel pick a free loopback port, read back below.
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The listener never calls accept, so queued handshakes are never taken off.
    ASSERT_EQ(listen(listener, 0), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Non-blocking, so each connect returns at once instead of waiting on the handshake.
    int fillers[2];
    for (int& f : fillers) {
        f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // The result is not checked: a non-blocking connect still in progress reports failure with
        // EINPROGRESS.
        connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    FetchOptions options;
    // With a 500 ms connect time-out, the bounds below check that this time-out is what ended the
    // fetch: at least 400 ms, under 5 s.
    options.connectTimeoutMs = 500;
    Stopwatch watch;
    EXPECT_EQ(
        fetch(address("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"), options),
        "");
    EXPECT_GE(watch.ms(), 400);
    EXPECT_LT(watch.ms(), 5000);
    // The fillers and listener are closed only after the fetch, so the queue stays full throughout
    // it.
    for (int f : fillers)
        close(f);
    close(listener);
}

// Part of a body is no body: a cut-off picture passed on would be shown and saved as finished.
TEST(FetchTest, TransferThatIsNotWholeGivesEmptyBytes) {
    // 300 bytes of body, sent against a declared length of 1000.
    const std::string part(300, 'p');
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n";
    // Chunk sizes are hex: 3e8 is a 1000-byte chunk cut after 300 bytes, and 12c a whole 300-byte
    // chunk with no closing zero-size chunk.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    FetchOptions options;
    // A 1 s stall time-out ends the silent case quickly.
    options.stallTimeoutMs = 1000;
    struct Case {
        const char* name;
        RawReply reply;
    } cases[] = {
        {"closed after 300 of 1000 bytes", {head + part}},
        {"silent after 300 of 1000 bytes", {head + part, 0, true}},
        {"closed inside a chunk", {chunked + "3e8\r\n" + part}},
        {"closed before the last chunk", {chunked + "12c\r\n" + part + "\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(always(c.reply));
        Stopwatch watch;
        EXPECT_EQ(fetch(address(server.url("/bg/1.gif")), options), "");
        // Each case ends well within 10 s: the closed ones at the close, the silent one at the
        // stall time-out.
        EXPECT_LT(watch.ms(), 10000);
    }
    // The same bytes with a length that matches, or none and the close as the end, are whole.
    RawServer whole(always({"HTTP/1.0 200 OK\r\nContent-Length: 300\r\n\r\n" + part}));
    // A Content-Length of exactly 300 makes the same 300 bytes a whole body.
    EXPECT_EQ(fetch(address(whole.url("/bg/1.gif")), options), part);
    RawServer closeEnds(always({"HTTP/1.0 200 OK\r\n\r\n" + part}));
    // With no length, the close marks the end, so the 300 bytes are whole.
    EXPECT_EQ(fetch(address(closeEnds.url("/bg/1.gif")), options), part);
}

TEST(FetchTest, ServerThatNeverAnswersIsLeftAfterTheStallTimeOut) {
    // An empty reply with the connection held: the server reads the request and never answers.
    RawServer server(always({"", 0, true}));
    FetchOptions options;
    options.stallTimeoutMs = 1000;
    Stopwatch watch;
    EXPECT_EQ(fetch(address(server.url("/bg/1.gif")), options), "");
    // At least 900 ms allows a little timer slack under the 1000 ms stall time-out.
    EXPECT_GE(watch.ms(), 900);
    EXPECT_LT(watch.ms(), 10000);
    // The request was sent once; no retry followed the stall.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(FetchTest, BodyOverTheCapGivesEmptyBytes) {
    FetchOptions options;
    options.maxBodyBytes = 1000;
    struct Case {
        // The body length; whether a Content-Length is sent; whether the reply comes in two
        // writes; and whether the body is expected back.
        std::size_t size;
        bool withLength;
        bool inTwoParts;
        bool whole;
    } cases[] = {
        {1000, true, false, true},
        {1000, false, true, true},
        {1001, true, false, false},  // refused on the declared length
        {1001, false, false, false},
        {1600, false, true, false},  // the first 800 bytes were taken before the cap was reached
        {1 << 20, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size << (c.withLength ? " with" : " without") << " Content-Length"
                     << (c.inTwoParts ? ", in two parts" : ""));
        const std::string body(c.size, 'b');
        RawReply reply{httpResponse(200, body, c.withLength)};
        if (c.inTwoParts) {
            // The last size / 2 bytes of the reply, all body bytes, move to rest: for 1600, the
            // head and 800 bytes go first and 800 follow.
            reply.rest = reply.bytes.substr(reply.bytes.size() - c.size / 2);
            reply.bytes.resize(reply.bytes.size() - c.size / 2);
        }
        RawServer server(always(reply));
        // Exactly 1000 bytes come back, so a body equal to the cap is allowed.
        EXPECT_EQ(fetch(address(server.url("/big.gif")), options), c.whole ? body : "");
    }
}

TEST(FetchTest, NonAsciiAndSpacesArePercentEncodedAsUtf8) {
    RawServer server(always({httpResponse(200, "ok")}));
    // The address mixes non-ASCII path segments, spaces, a query and a fragment.
    Text a = Text::fromUtf8(server.url("")) + "/皮肤 图/bg 1.gif?名=小 明#top"_t;
    ASSERT_EQ(fetch(a), "ok");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Non-ASCII characters become percent-encoded UTF-8 bytes, spaces become %20, and the #top
    // fragment is not sent.
    EXPECT_EQ(requestLine(requests[0]),
              "GET /%E7%9A%AE%E8%82%A4%20%E5%9B%BE/bg%201.gif?%E5%90%8D=%E5%B0%8F%20%E6%98%8E "
              "HTTP/1.0");
}

TEST(UrlFromAddressTest, EncodesWhatAUrlCannotHoldAfterTheHost) {
    struct Case {
        const char* address;
        const char* url;
    } cases[] = {
        {"http://h/a%20b%2f", "http://h/a%20b%2f"},  // escapes stay as they are
        {"http://h/100%", "http://h/100%25"},
        {"http://h/%zz%4", "http://h/%25zz%254"},
        {"http://h/a\"b<c>d\\e^f`g{h|i}", "http://h/a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Ci%7D"},
        {"http://h/a\tb\x7F", "http://h/a%09b%7F"},
        {"http://h/😀", "http://h/%F0%9F%98%80"},  // four bytes in GB18030
        {"http://h?q=a b", "http://h?q=a%20b"},
        {"http://h#a b", "http://h#a%20b"},
        {"http://u:p@h:80/~a-b_c.d!$&'()*+,;=:@/?x=[1]",
         "http://u:p@h:80/~a-b_c.d!$&'()*+,;=:@/?x=[1]"},
        {"http://例子.测试/路", "http://例子.测试/%E8%B7%AF"},  // the host is curl's to convert
        {"http://h", "http://h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Each address maps to a URL string; characters a URL cannot hold after the host are
        // percent-encoded and valid escapes are left alone.
        EXPECT_EQ(http::urlFromAddress(address(c.address)), c.url);
    }
}

TEST(FetchTest, ProxyEnvironmentIsIgnored) {
    RawServer proxy(always({httpResponse(200, "from the proxy")}));
    RawServer server(always({httpResponse(200, "direct")}));
    // The common proxy variables, in both cases where both are used, all point at the proxy
    // server.
    const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* name : names)
        setenv(name, proxy.url("").c_str(), 1);
    std::string body = fetch(address(server.url("/bg/1.gif")));
    // The variables are removed before the checks, so a failing expectation cannot leave them set
    // for later tests.
    for (const char* name : names)
        unsetenv(name);
    EXPECT_EQ(body, "direct");
    // No connection reached the proxy at all.
    EXPECT_EQ(proxy.connections(), 0);
}

// A server that trickles two bytes a second never stalls: the total deadline ends the fetch, with
// nothing, since the body is not whole.
TEST(FetchTest, TricklingServerIsLeftAtTheTotalDeadline) {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n";
    RawReply reply{head};
    reply.rest = std::string(60, 't');  // 30 s at most, however the client behaves
    reply.restDelayMs = 0;
    reply.trickleMs = 500;
    RawServer server(always(reply));

    FetchOptions options;
    // A 2.5 s total deadline: the elapsed time must reach at least 2.4 s, so this deadline, not a
    // stall, ended the fetch.
    options.totalTimeoutMs = 2500;
    Stopwatch watch;
    const std::string body = fetch(address(server.url("/bg/1.gif")), options);
    const long elapsed = watch.ms();

    EXPECT_GE(elapsed, 2400);
    EXPECT_LT(elapsed, 20000);
    // Empty, since the 100000 declared bytes never all arrived.
    EXPECT_EQ(body, "");
}

// The handle is kept from fetch to fetch; what one fetch set must not stay for the next.
TEST(FetchTest, LaterFetchesDoNotInheritAnEarlierFetchsBounds) {
    FetchOptions tight;
    tight.stallTimeoutMs = 1000;
    tight.maxBodyBytes = 10;
    const std::string big(5000, 'b');
    RawServer slow(always({httpResponse(200, big), 2200}));
    // The tight bounds make this fetch give empty bytes.
    EXPECT_EQ(fetch(address(slow.url("/a")), tight), "");
    // With default options the same server gives all 5000 bytes, so neither the 10-byte cap nor
    // the 1 s stall time-out carried over.
    EXPECT_EQ(fetch(address(slow.url("/b"))), big);
}

}  // namespace
}  // namespace quelvo
