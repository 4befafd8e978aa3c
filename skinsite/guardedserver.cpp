// One event thread owns every connection while it waits: for a request to come in whole, for an
// answer to be taken by the client, for the rest of a refused request to be dropped. A connection
// goes to a serving thread only with a whole request in memory, and the answer is written to
// memory there, so serving never waits on a client. stop() wakes everything through one eventfd.
#include "skinsite/guardedserver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "skinsite/peerowner.h"
#include "skinsite/requesthead.h"

namespace quelvo::skinsite {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto keepAliveIdle = std::chrono::seconds(1);
constexpr auto writeStall = std::chrono::seconds(5);
constexpr auto drainTime = std::chrono::milliseconds(500);
constexpr std::size_t drainBytes = 256 * 1024;
// Answers piled up for one client before the serving thread stops taking its pipelined requests.
constexpr std::size_t outputPile = 1024 * 1024;

struct ConnectionState {
    bool closeAfter = false;
};
thread_local ConnectionState* t_connection = nullptr;

const char* reasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 415:
            return "Unsupported Media Type";
        case 431:
            return "Request Header Fields Too Large";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

// The length of the head at the start of `bytes` with its blank line, 0 while it is not all in.
// `searched` keeps how far earlier calls looked, so that a trickled head is scanned once.
std::size_t headLength(std::string_view bytes, std::size_t* searched) {
    for (std::size_t i = *searched > 0 ? *searched - 1 : 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        // A blank line: "\n\n" or "\n\r\n".
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            return i + 2;
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n')
            return i + 3;
    }
    *searched = bytes.size() >= 2 ? bytes.size() - 2 : 0;
    return 0;
}

enum class Chunked { Incomplete, Complete, Stop };

// Whether a chunked body at the start of `bytes` is all in. Stop: it decodes to more than
// `maxBytes` or is malformed, which the serving thread answers without waiting for the rest.
Chunked chunkedBody(std::string_view bytes, std::size_t maxBytes) {
    std::size_t pos = 0, decoded = 0;
    for (;;) {
        const std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            return bytes.size() - pos > 1024 ? Chunked::Stop : Chunked::Incomplete;
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        std::size_t size = 0;
        const auto [stop, error] =
            std::from_chars(line.data(), line.data() + line.size(), size, 16);
        if (error != std::errc() || stop == line.data())
            return Chunked::Stop;
        if (size == 0) {
            // Trailers, up to a blank line.
            for (;;) {
                const std::size_t next = bytes.find('\n', pos);
                if (next == std::string_view::npos)
                    return bytes.size() - pos > 1024 ? Chunked::Stop : Chunked::Incomplete;
                const bool blank = next == pos || (next == pos + 1 && bytes[pos] == '\r');
                pos = next + 1;
                if (blank)
                    return Chunked::Complete;
            }
        }
        if (size > maxBytes || (decoded += size) > maxBytes)
            return Chunked::Stop;
        if (bytes.size() - pos < size + 2)
            return Chunked::Incomplete;
        pos += size + 2;
    }
}

bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differ |= static_cast<unsigned char>(a[i] ^ b[i]);
    return differ == 0;
}

}  // namespace

struct GuardedServer::Connection {
    enum class Phase { Waiting, Sending, Draining };

    explicit Connection(int s) : fd(s) {}
    ~Connection() {
        if (fd >= 0)
            ::close(fd);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    Phase phase = Phase::Waiting;
    std::string in;  // received, not yet served
    std::size_t searched = 0;
    std::size_t head = 0;    // the length of the current request's head once it is all in
    bool wrongPath = false;  // it lacks the secret path

    bool peerEnded = false;  // the client will send nothing more
    std::string out;         // answers not yet taken by the client
    std::size_t sent = 0;
    bool closeAfter = false;
    bool linger = false;  // the client may still be sending: drop that before closing
    std::size_t served = 0;
    std::size_t dropped = 0;
    Clock::time_point begin = Clock::now();     // when the current request could begin
    Clock::time_point progress = Clock::now();  // the last byte sent or dropped

    Clock::time_point deadline(const ServerLimits& limits) const {
        switch (phase) {
            case Phase::Waiting:
                if (served > 0 && in.empty())
                    return begin + keepAliveIdle;
                return begin + (head > 0 ? limits.requestTime : limits.headTime);
            case Phase::Sending:
                return progress + writeStall;
            case Phase::Draining:
                return progress + drainTime;
        }
        return begin;
    }
};

namespace {

// Reads a connection's buffered requests and writes its answers to memory.
class BufferStream final : public httplib::Stream {
public:
    explicit BufferStream(GuardedServer::Connection& c) : m_c(c) {}

    std::size_t consumed() const { return m_pos; }
    void restart() { m_pos = 0; }
    bool starved() const { return m_starved; }

    bool is_readable() const override { return m_pos < m_c.in.size(); }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, std::size_t size) override {
        if (m_pos >= m_c.in.size()) {
            m_starved = true;
            return -1;
        }
        const std::size_t n = std::min(size, m_c.in.size() - m_pos);
        std::memcpy(ptr, m_c.in.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override {
        m_c.out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address(::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address(::getsockname, ip, port);
    }
    socket_t socket() const override { return m_c.fd; }

private:
    template <typename Get>
    void address(Get get, std::string& ip, int& port) const {
        sockaddr_in addr{};
        socklen_t length = sizeof addr;
        char text[INET_ADDRSTRLEN] = {};
        if (get(m_c.fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0 &&
            addr.sin_family == AF_INET && ::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) {
            ip = text;
            port = ntohs(addr.sin_port);
        }
    }

    GuardedServer::Connection& m_c;
    std::size_t m_pos = 0;
    bool m_starved = false;
};

}  // namespace

GuardedServer::GuardedServer(ServerLimits limits,
                             std::function<std::string(int, std::string_view)> errorPage)
    : m_limits(std::move(limits)),
      m_errorPage(std::move(errorPage)),
      m_stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    m_limits.headTime = std::min(m_limits.headTime, m_limits.requestTime);
    // httplib's default also sets SO_REUSEPORT, which lets a second server share a taken port.
    set_socket_options([this](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        m_candidateFd = sock;
    });
}

GuardedServer::~GuardedServer() {
    halt();
    for (std::thread& worker : m_workers)
        worker.join();
    m_ready.clear();
    m_returned.clear();
    for (int fd : {m_listenFd, m_stopFd, m_wakeFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void GuardedServer::bound(int port) {
    m_port = port;
    m_listenFd = m_candidateFd;
}

void GuardedServer::halt() {
    {
        std::lock_guard lock(m_mutex);
        m_halted = true;
    }
    m_workReady.notify_all();
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_stopFd, &one, sizeof one);
}

void GuardedServer::closeAfterAnswer() {
    if (t_connection)
        t_connection->closeAfter = true;
}

bool GuardedServer::takeSecretPath(Connection& c) const {
    // The target starts after the method and one space (parseRequestHead allows no other form).
    const std::size_t start = c.in.find(' ');
    const std::string prefix = "/" + m_limits.pathPrefix + "/";
    if (start == std::string::npos || start + prefix.size() > c.head ||
        !sameText(std::string_view(c.in).substr(start + 1, prefix.size()), prefix)) {
        c.wrongPath = true;
        return false;
    }
    // The handlers see the address without it.
    c.in.erase(start + 1, prefix.size() - 1);
    c.head -= prefix.size() - 1;
    return true;
}

GuardedServer::Readiness GuardedServer::assess(Connection& c) const {
    if (c.head == 0) {
        c.head = headLength(c.in, &c.searched);
        if (c.head == 0)
            return c.in.size() > m_limits.maxHeadBytes ? Readiness::TooLarge : Readiness::More;
        if (!m_limits.pathPrefix.empty() && !takeSecretPath(c))
            return Readiness::Ready;
    }
    if (c.wrongPath)
        return Readiness::Ready;
    const std::size_t length = c.head;
    const auto head = parseRequestHead(std::string_view(c.in).substr(0, length));
    // What is refused on its head is answered without waiting for a body.
    if (!head || refusalOf(*head, m_port))
        return Readiness::Ready;
    const std::string_view body = std::string_view(c.in).substr(length);
    const auto encodings = head->values("Transfer-Encoding");
    if (!encodings.empty()) {
        if (encodings.size() != 1 || encodings.front() != "chunked")
            return Readiness::Ready;
        // Endless trailers end the wait too.
        return chunkedBody(body, m_limits.maxBodyBytes) == Chunked::Incomplete &&
                       body.size() <= 2 * m_limits.maxBodyBytes + 65536
                   ? Readiness::More
                   : Readiness::Ready;
    }
    const auto lengths = head->values("Content-Length");
    if (lengths.empty())
        return Readiness::Ready;
    std::size_t declared = 0;
    const std::string_view text = lengths.front();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), declared);
    if (lengths.size() != 1 || error != std::errc() || end != text.data() + text.size() ||
        declared > m_limits.maxBodyBytes || body.size() >= declared) {
        return Readiness::Ready;
    }
    return Readiness::More;
}

void GuardedServer::answerError(Connection& c, int status, std::string_view why,
                                const std::string& allow, bool headOnly) const {
    const std::string body = m_errorPage(status, why);
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                      std::to_string(body.size()) +
                      "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n";
    if (!allow.empty())
        out += "Allow: " + allow + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (!headOnly)
        out += body;
    c.out += out;
    c.closeAfter = true;
    c.linger = true;
}

bool GuardedServer::serveRequest(Connection& c, std::size_t headLength) {
    const auto head = parseRequestHead(std::string_view(c.in).substr(0, headLength));
    if (!head) {
        answerError(c, 400, {}, {}, false);
        return false;
    }
    if (auto refusal = refusalOf(*head, m_port)) {
        answerError(c, refusal->status, refusal->message, refusal->allow, head->method == "HEAD");
        return false;
    }
    if (c.wrongPath) {
        answerError(c, 404, {}, {}, head->method == "HEAD");
        return false;
    }

    // A make holds its place until its answer is written.
    const bool isMake = head->method == "POST";
    if (isMake && m_makes.fetch_add(1) >= m_limits.maxMakes) {
        m_makes.fetch_sub(1);
        answerError(c, 503, "现在做皮肤的人太多，请稍后再试", {}, false);
        return false;
    }
    if (isMake && m_limits.makeTaken)
        m_limits.makeTaken();

    BufferStream stream(c);
    ConnectionState state;
    t_connection = &state;
    bool closedByClient = false;
    const bool written =
        process_request(stream, c.served + 1 >= keep_alive_max_count_, closedByClient, nullptr);
    t_connection = nullptr;
    if (isMake)
        m_makes.fetch_sub(1);
    c.in.erase(0, stream.consumed());
    c.searched = 0;
    c.head = 0;
    ++c.served;
    if (!written || closedByClient || state.closeAfter || stream.starved() ||
        c.served >= keep_alive_max_count_) {
        c.closeAfter = true;
        c.linger = state.closeAfter || stream.starved();
        return false;
    }
    return true;
}

void GuardedServer::serveConnection(Connection& c) {
    while (!m_halted && c.out.size() < outputPile) {
        switch (assess(c)) {
            case Readiness::More:
                if (c.peerEnded)
                    c.closeAfter = true;
                return;
            case Readiness::TooLarge:
                answerError(c, 431, "请求头太大", {}, false);
                return;
            case Readiness::Ready:
                break;
        }
        if (!serveRequest(c, c.head))
            return;
    }
}

void GuardedServer::work() {
    for (;;) {
        std::unique_ptr<Connection> c;
        {
            std::unique_lock lock(m_mutex);
            m_workReady.wait(lock, [this] { return m_halted || !m_ready.empty(); });
            if (m_halted)
                return;
            c = std::move(m_ready.front());
            m_ready.pop_front();
        }
        serveConnection(*c);
        handBack(std::move(c));
    }
}

void GuardedServer::handBack(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(m_mutex);
        if (m_loopEnded)
            return;  // closed as it goes
        m_returned.push_back(std::move(c));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void GuardedServer::serve() {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0 || m_listenFd < 0) {
        if (epoll >= 0)
            ::close(epoll);
        return;
    }
    // httplib listens with a backlog of 5: connections beyond it wait for a resent SYN.
    ::listen(m_listenFd, SOMAXCONN);
    ::fcntl(m_listenFd, F_SETFL, ::fcntl(m_listenFd, F_GETFL) | O_NONBLOCK);
    for (int fd : {m_listenFd, m_stopFd, m_wakeFd}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
    }
    for (int i = 0; i < std::max(1, m_limits.threads); ++i)
        m_workers.emplace_back([this] { work(); });

    const uid_t self = ::geteuid();  // what the kernel records as the owner of our sockets
    std::unordered_map<int, std::unique_ptr<Connection>> open;  // all but those being served

    auto watch = [&](Connection& c, int op) {
        epoll_event event{};
        event.events = c.phase == Connection::Phase::Sending ? EPOLLOUT : EPOLLIN;
        event.data.fd = c.fd;
        ::epoll_ctl(epoll, op, c.fd, &event);
    };
    auto drop = [&](Connection& c) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        open.erase(c.fd);
    };
    auto dispatch = [&](Connection& c) {
        ::epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        auto it = open.find(c.fd);
        {
            std::lock_guard lock(m_mutex);
            m_ready.push_back(std::move(it->second));
        }
        open.erase(it);
        m_workReady.notify_one();
    };
    auto startSending = [&](Connection& c) {
        c.phase = Connection::Phase::Sending;
        c.progress = Clock::now();
        watch(c, EPOLL_CTL_MOD);
    };
    // Looks at what has come in: a whole request goes to a serving thread. False when `c` went.
    auto look = [&](Connection& c) {
        const Readiness readiness = assess(c);
        if (readiness == Readiness::Ready) {
            dispatch(c);
            return false;
        }
        if (c.peerEnded) {
            drop(c);
            return false;
        }
        if (readiness == Readiness::TooLarge) {
            answerError(c, 431, "请求头太大", {}, false);
            startSending(c);
        }
        return true;
    };
    // Sends what the socket takes; false when `c` went.
    auto send = [&](Connection& c) {
        while (c.sent < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return true;
            if (n <= 0) {
                drop(c);
                return false;
            }
            c.sent += static_cast<std::size_t>(n);
            c.progress = Clock::now();
        }
        c.out.clear();
        c.sent = 0;
        if (c.closeAfter && !c.linger) {
            drop(c);
            return false;
        }
        if (c.closeAfter) {
            // The answer is out; what the client still sends is dropped for a short while, so
            // that the close does not turn into a reset that loses the answer.
            ::shutdown(c.fd, SHUT_WR);
            c.phase = Connection::Phase::Draining;
            c.progress = Clock::now();
            watch(c, EPOLL_CTL_MOD);
            return true;
        }
        // A request that came behind the last one may be partly in, its head already looked at.
        c.phase = Connection::Phase::Waiting;
        c.begin = Clock::now();
        watch(c, EPOLL_CTL_MOD);
        return look(c);
    };
    auto resume = [&](std::unique_ptr<Connection> owned) {
        Connection& c = *owned;
        open.emplace(c.fd, std::move(owned));
        c.phase = Connection::Phase::Sending;
        c.progress = Clock::now();
        watch(c, EPOLL_CTL_ADD);
        send(c);
    };
    auto receive = [&](Connection& c) {
        char chunk[16384];
        for (;;) {
            const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (n <= 0) {
                c.peerEnded = true;
                break;
            }
            if (c.in.empty() && c.served > 0)
                c.begin = Clock::now();  // the next request on a kept connection has begun
            c.in.append(chunk, static_cast<std::size_t>(n));
            // Enough for any request the site takes; the rest waits in the socket.
            if (c.in.size() > m_limits.maxHeadBytes + m_limits.maxBodyBytes + sizeof chunk)
                break;
        }
        look(c);
    };
    auto drain = [&](Connection& c) {
        char chunk[16384];
        const ssize_t got = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0)
            c.dropped += static_cast<std::size_t>(got);
        if (got == 0 || c.dropped > drainBytes ||
            (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            drop(c);
        }
    };
    auto expire = [&](Connection& c) {
        if (c.phase == Connection::Phase::Waiting && !(c.served > 0 && c.in.empty())) {
            answerError(c, 408, {}, {}, false);
            startSending(c);
        } else {
            drop(c);  // a kept connection nobody uses, or a client that takes nothing
        }
    };
    // The connection that has waited longest for its request, if any.
    auto oldestWaiting = [&]() -> Connection* {
        Connection* oldest = nullptr;
        for (auto& [_, other] : open) {
            if (other->phase == Connection::Phase::Waiting &&
                (!oldest || other->begin < oldest->begin)) {
                oldest = other.get();
            }
        }
        return oldest;
    };
    auto acceptAll = [&] {
        for (;;) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                if (errno == EMFILE || errno == ENFILE) {
                    // Out of descriptors: make room, or give the others a moment rather than
                    // spin on a listening socket that stays readable.
                    if (Connection* oldest = oldestWaiting()) {
                        drop(*oldest);
                        continue;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return;
            }
            if (m_limits.ownAccountOnly) {
                const auto owner = loopbackPeerOwner(fd);
                if (!owner || *owner != self) {
                    ::close(fd);
                    continue;
                }
            }
            int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            if (open.size() >= m_limits.maxConnections) {
                // The one that has waited longest for its request makes room.
                Connection* oldest = oldestWaiting();
                if (!oldest) {
                    ::close(fd);
                    continue;
                }
                drop(*oldest);
            }
            auto c = std::make_unique<Connection>(fd);
            watch(*c, EPOLL_CTL_ADD);
            open.emplace(fd, std::move(c));
        }
    };

    epoll_event events[64];
    while (!m_halted) {
        auto next = Clock::now() + std::chrono::seconds(1);
        for (const auto& [_, c] : open)
            next = std::min(next, c->deadline(m_limits));
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        const int n =
            ::epoll_wait(epoll, events, 64, static_cast<int>(std::max<long long>(left, 0) + 1));
        if (n < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n && !m_halted; ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_listenFd) {
                acceptAll();
            } else if (fd == m_wakeFd) {
                std::uint64_t count;
                [[maybe_unused]] ssize_t r = ::read(m_wakeFd, &count, sizeof count);
                std::vector<std::unique_ptr<Connection>> back;
                {
                    std::lock_guard lock(m_mutex);
                    back.swap(m_returned);
                }
                for (auto& c : back)
                    resume(std::move(c));
            } else if (auto it = open.find(fd); it != open.end()) {
                Connection& c = *it->second;
                switch (c.phase) {
                    case Connection::Phase::Waiting:
                        receive(c);
                        break;
                    case Connection::Phase::Sending:
                        send(c);
                        break;
                    case Connection::Phase::Draining:
                        drain(c);
                        break;
                }
            }
        }
        const auto now = Clock::now();
        std::vector<Connection*> late;
        for (auto& [_, c] : open) {
            if (c->deadline(m_limits) <= now)
                late.push_back(c.get());
        }
        for (Connection* c : late)
            expire(*c);
    }

    {
        std::lock_guard lock(m_mutex);
        m_loopEnded = true;
        m_halted = true;
    }
    m_workReady.notify_all();
    open.clear();
    ::close(epoll);
}

}  // namespace quelvo::skinsite
