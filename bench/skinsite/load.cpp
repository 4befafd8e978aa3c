// bench_skinsite: a bounded load on the bundled skin site over loopback. Checks every answer and
// prints one JSON object: requests, errors, seconds and requests per second for previews, makes
// and finished-picture fetches, alone and mixed; then previews and makes from a crowd of clients
// (50) with and without 100 idle sockets held open beside them, with the kernel's count of
// connections the listening socket had to drop meanwhile.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "skinsite/fields.h"
#include "skinsite/skinsite.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace site = quelvo::skinsite;

// kindCount is the number of kinds and sizes the per-kind arrays; kindNames follows the same order
// for the JSON keys.
enum Kind { Preview, Make, Picture, kindCount };
const char* kindNames[] = {"previews", "makes", "pictures"};

// A kind's counts and every latency in milliseconds; add merges another tally, used to join
// per-connection tallies after their threads end.
struct Tally {
    long requests = 0;
    long errors = 0;
    std::vector<double> latenciesMs;
    void add(const Tally& other) {
        requests += other.requests;
        errors += other.errors;
        latenciesMs.insert(latenciesMs.end(), other.latenciesMs.begin(), other.latenciesMs.end());
    }
};

// Defaults used when no option is given; parseArgs replaces each within its own range.
struct Settings {
    long requests = 2000;
    int connections = 8;
    double makeShare = 0.25;
    double timeLimit = 240;
    int crowd = 50;
    int idle = 100;
};

// A small deterministic sequence per connection, so runs are comparable.
class Sequence {
public:
    // The seed passes through one multiply-add before use; next then steps a 32-bit linear
    // congruential generator, wrapping modulo 2^32, and returns the upper 24 bits of the state.
    explicit Sequence(unsigned seed) : m_state(seed * 747796405u + 2891336453u) {}
    unsigned next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // Low 16 bits of next over 65536, so the value lies in [0, 65535/65536] and never reaches 1.
    double unit() { return (next() & 0xffff) / 65536.0; }

private:
    unsigned m_state;
};

// Builds the form body: template and qq first, then field k from 1 upward with values[k - 1];
// field 1 gets the salt modulo 1000 appended, so repeated makes send differing text.
std::string formBody(const std::string& qq, int number, unsigned salt) {
    static const char* values[] = {"小星星%E2%98%85",
                                   "今天也要开开心心",
                                   "女",
                                   "18",
                                   "5月20日",
                                   "O型",
                                   "兔",
                                   "双子座",
                                   "中国",
                                   "浙江",
                                   "杭州"};
    std::string body = "template=" + std::to_string(number) + "&qq=" + qq;
    for (std::size_t k = 1; k < site::fieldCount; ++k) {
        body += "&" + std::string(site::fieldIds[k]) + "=" + values[k - 1];
        if (k == 1)
            body += std::to_string(salt % 1000);
    }
    return body;
}

// A GIF body here must exceed 16 bytes, start with the GIF89a signature and end with the ';'
// trailer byte that closes a GIF stream.
bool isGif(const std::string& body) {
    return body.size() > 16 && body.rfind("GIF89a", 0) == 0 && body.back() == ';';
}

// issued is a ticket counter shared by all threads of a phase; aborted, once set, stays set for
// the rest of the program, and deadline is one limit for all phases together.
struct Shared {
    std::atomic<long> issued{0};
    std::atomic<bool> aborted{false};
    Clock::time_point deadline;
    std::vector<std::string> previews;  // reference bytes, template n at n - 1
};

// One connection's share of a phase. `makeShare` < 0 means previews only, > 1 makes only.
void runConnection(int index, int port, long total, double makeShare, Shared& shared,
                   std::array<Tally, kindCount>& tally) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    Sequence seq(static_cast<unsigned>(index) + 1);
    std::vector<std::string> made;

    // Each request takes a ticket first, so total bounds the requests of all connections together
    // rather than of each one.
    while (shared.issued.fetch_add(1) < total) {
        // After the deadline each thread stops at its next ticket, so every later phase also ends
        // at once with no requests.
        if (Clock::now() > shared.deadline) {
            shared.aborted = true;
            break;
        }
        // With makeShare 0.25, a roll below 0.25 makes, one from 0.25 to 0.35 fetches a picture
        // once this connection has made one, and the rest preview; -1 never makes and 2 always
        // does.
        const double roll = seq.unit();
        Kind kind = Preview;
        if (makeShare > 1 || roll < makeShare) {
            kind = Make;
        } else if (makeShare > 0 && !made.empty() && roll < makeShare + 0.1) {
            kind = Picture;
        }
        const auto start = Clock::now();
        bool ok = false;
        if (kind == Preview) {
            const int number = static_cast<int>(seq.next() % site::templateCount) + 1;
            auto res = client.Get("/img/pifu/bg" + std::to_string(number) + ".gif");
            // The preview is compared byte for byte with the cold reference; a template whose cold
            // fetch failed has an empty reference, so its previews count as errors every time.
            ok = res && res->status == 200 &&
                 res->get_header_value("Content-Type") == "image/gif" &&
                 res->body == shared.previews[static_cast<std::size_t>(number - 1)];
        } else if (kind == Make) {
            // 40 QQ numbers per connection: repeats replace pictures, and the total stays far
            // under the site's bound, so every fetch afterwards must find its picture.
            const std::string qq = std::to_string(10000000 + index * 1000 + seq.next() % 40);
            const int number = static_cast<int>(seq.next() % site::templateCount) + 1;
            auto res = client.Post("/make", formBody(qq, number, seq.next()),
                                   "application/x-www-form-urlencoded");
            ok = res && res->status == 200 && res->body.find("皮肤制作成功") != std::string::npos;
            // Only numbers whose make succeeded are kept, once each; with index 3 they lie in
            // 10003000 to 10003039, and since indices stay below 64 no other connection's range
            // overlaps, so a picture fetch only asks for this connection's own pictures.
            if (ok && std::find(made.begin(), made.end(), qq) == made.end())
                made.push_back(qq);
        } else {
            // made is never empty here, since the Picture kind is chosen only when it is not.
            const std::string& qq = made[seq.next() % made.size()];
            auto res = client.Get("/bg/" + qq + ".gif");
            ok = res && res->status == 200 &&
                 res->get_header_value("Content-Type") == "image/gif" && isGif(res->body);
        }
        // Failed requests are still timed and counted, so errors show in the per-kind totals and
        // latencies.
        Tally& t = tally[kind];
        ++t.requests;
        if (!ok)
            ++t.errors;
        t.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
}

struct PhaseResult {
    std::array<Tally, kindCount> kinds;
    double seconds = 0;
};

// Resets the shared ticket counter, starts one thread per connection, each writing only its own
// tallies so no locking is needed, and merges them after all have joined; seconds is wall time
// from before the first thread starts.
PhaseResult runPhase(const Settings& settings, int port, long total, double makeShare,
                     Shared& shared) {
    shared.issued = 0;
    std::vector<std::array<Tally, kindCount>> perConnection(
        static_cast<std::size_t>(settings.connections));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < settings.connections; ++c) {
        threads.emplace_back([&, c] {
            runConnection(c, port, total, makeShare, shared,
                          perConnection[static_cast<std::size_t>(c)]);
        });
    }
    for (auto& thread : threads)
        thread.join();
    PhaseResult result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& tallies : perConnection) {
        for (int k = 0; k < kindCount; ++k)
            result.kinds[k].add(tallies[k]);
    }
    return result;
}

// Nearest rank with rounding: with 100 values, p 0.95 gives 0.95 × 99 + 0.5 = 94.55, so index 94;
// with one value every p gives index 0; an empty list gives 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(i, values.size() - 1)];
}

// The rate is this kind's requests over the whole phase's seconds, so the rates of kinds sharing a
// phase add up to the phase rate.
std::string tallyJson(const Tally& t, double seconds) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{\"requests\":%ld,\"errors\":%ld,\"requests_per_second\":%.1f,"
                  "\"p50_ms\":%.2f,\"p95_ms\":%.2f,\"p99_ms\":%.2f}",
                  t.requests, t.errors, seconds > 0 ? t.requests / seconds : 0.0,
                  percentile(t.latenciesMs, 0.5), percentile(t.latenciesMs, 0.95),
                  percentile(t.latenciesMs, 0.99));
    return buf;
}

// The totals over all kinds come first; a kind with no requests in the phase is left out of the
// object.
std::string phaseJson(const PhaseResult& r) {
    Tally all;
    for (const Tally& t : r.kinds)
        all.add(t);
    char head[160];
    std::snprintf(head, sizeof head,
                  "{\"requests\":%ld,\"errors\":%ld,\"seconds\":%.3f,"
                  "\"requests_per_second\":%.1f",
                  all.requests, all.errors, r.seconds,
                  r.seconds > 0 ? all.requests / r.seconds : 0.0);
    std::string out = head;
    for (int k = 0; k < kindCount; ++k) {
        if (r.kinds[k].requests)
            out += ",\"" + std::string(kindNames[k]) + "\":" + tallyJson(r.kinds[k], r.seconds);
    }
    return out + "}";
}

// The kernel's TcpExt ListenOverflows: connections a full listen backlog dropped (their clients
// resend the SYN a second later).
long listenOverflows() {
    // The file pairs a line of names with a line of values under the same prefix; reading two
    // lines at a time keeps each pair together, and the n-th name matches the n-th value. Gives -1
    // when the file or the field is missing.
    std::ifstream in("/proc/net/netstat");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (!names.starts_with("TcpExt:"))
            continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value) {
            if (name == "ListenOverflows")
                return std::atol(value.c_str());
        }
    }
    return -1;
}

// Holds `count` sockets open to the site that never send a byte; one the site closes is opened
// again at once, so that the count stays until stop().
class IdleSockets {
public:
    // Every socket is opened before the watching thread starts; one that fails to connect is
    // stored as -1.
    IdleSockets(int port, int count) : m_port(port), m_fds(static_cast<std::size_t>(count), -1) {
        for (int& fd : m_fds)
            fd = open();
        m_thread = std::thread([this] { keep(); });
    }
    ~IdleSockets() { stop(); }
    // Stops and joins the thread before closing the sockets, so keep never polls a closed
    // descriptor; a second call finds the thread not joinable and every descriptor -1, and does
    // nothing more.
    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (int& fd : m_fds) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }
    long reopened() const { return m_reopened; }

private:
    int open() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void keep() {
        std::vector<pollfd> fds(m_fds.size());
        while (!m_stop) {
            for (std::size_t i = 0; i < m_fds.size(); ++i)
                fds[i] = {m_fds[i], POLLIN, 0};
            // The 100 ms timeout bounds how long stop waits for the loop to see m_stop; poll
            // ignores a negative descriptor.
            if (::poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            // Any event on a socket that never sends means the site answered or closed it; it is
            // replaced at once and counted. A replacement that fails stays -1 and is skipped from
            // then on.
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].fd < 0 || !fds[i].revents)
                    continue;
                ::close(m_fds[i]);  // the site's 408 and close
                m_fds[i] = open();
                ++m_reopened;
            }
        }
    }

    int m_port;
    std::vector<int> m_fds;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_reopened{0};
};

// Options come as name and value pairs; an unknown name or a value outside its range rejects the
// whole command line.
bool parseArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (arg == "--requests" && value >= 1 && value <= 100000) {
            s.requests = static_cast<long>(value);
        } else if (arg == "--connections" && value >= 1 && value <= 64) {
            s.connections = static_cast<int>(value);
        } else if (arg == "--make-share" && value >= 0 && value <= 0.9) {
            s.makeShare = value;
        } else if (arg == "--time-limit" && value > 0 && value <= 600) {
            s.timeLimit = value;
        } else if (arg == "--crowd" && value >= 1 && value <= 64) {
            s.crowd = static_cast<int>(value);
        } else if (arg == "--idle" && value >= 0 && value <= 500) {
            s.idle = static_cast<int>(value);
        } else {
            return false;
        }
    }
    // An odd argc means no name was left without its value: "--crowd 20" gives argc 3, while a
    // lone "--crowd" gives 2 and fails.
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!parseArgs(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: bench_skinsite [--requests N] [--connections N] [--make-share F] "
                     "[--time-limit SECONDS] [--crowd N] [--idle N]\n");
        return 2;
    }
    // Uses the offscreen platform unless the caller has already chosen one.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);

    site::Options options;
    options.alertOnMake = false;
    // Every client may make at once: the figures are for the work, not for the busy page. The
    // serving threads stay as the program has them.
    options.maxMakes = std::max(settings.connections, settings.crowd);
    site::SkinSite skinSite(options);
    const auto startBegin = Clock::now();
    if (!skinSite.start()) {
        std::fprintf(stderr, "bench_skinsite: %s\n", skinSite.errorString().c_str());
        return 1;
    }
    const double startMs =
        std::chrono::duration<double, std::milli>(Clock::now() - startBegin).count();
    const int port = skinSite.port();

    Shared shared;
    long crowdErrors = 0;
    // One deadline, timeLimit seconds from here, bounds all later phases together; the cold phase
    // does not check it.
    shared.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(settings.timeLimit));

    // Cold previews, one connection: what painting and encoding each one costs on first use.
    Tally cold;
    const auto coldStart = Clock::now();
    {
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(10);
        // Each template once, in order, so previews[n - 1] holds template n; a failed fetch stores
        // an empty string, which later comparisons never match.
        for (int n = 1; n <= site::templateCount; ++n) {
            const auto t = Clock::now();
            auto res = client.Get("/img/pifu/bg" + std::to_string(n) + ".gif");
            ++cold.requests;
            const bool ok = res && res->status == 200 && isGif(res->body);
            if (!ok)
                ++cold.errors;
            shared.previews.push_back(ok ? res->body : std::string());
            cold.latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t).count());
        }
    }
    const double coldSeconds = std::chrono::duration<double>(Clock::now() - coldStart).count();

    // With the default 2,000 requests this gives 500 previews, then 250 makes, then 2,000 mixed
    // requests.
    const PhaseResult previews = runPhase(settings, port, settings.requests / 4, -1, shared);
    const PhaseResult makes = runPhase(settings, port, settings.requests / 8, 2, shared);
    const PhaseResult mixed =
        runPhase(settings, port, settings.requests, settings.makeShare, shared);

    // The crowd: previews, then makes, first alone, then beside the idle sockets.
    Settings crowd = settings;
    crowd.connections = settings.crowd;
    std::string crowdJson;
    // The crowd phases run twice, without and then with idle sockets, each time sending `requests`
    // previews and a quarter as many makes from the crowd's clients.
    for (const bool withIdle : {false, true}) {
        std::unique_ptr<IdleSockets> idle;
        if (withIdle)
            idle = std::make_unique<IdleSockets>(port, settings.idle);
        // The counter covers every listening socket, not only the site's; when it cannot be read
        // both reads are -1 and the difference shows 0.
        const long overflowsBefore = listenOverflows();
        const PhaseResult crowdPreviews = runPhase(crowd, port, settings.requests, -1, shared);
        const PhaseResult crowdMakes = runPhase(crowd, port, settings.requests / 4, 2, shared);
        const long overflows = listenOverflows() - overflowsBefore;
        long reopened = 0;
        // The reopen count is read before stop, which closes every idle socket.
        if (idle) {
            reopened = idle->reopened();
            idle->stop();
        }
        for (const PhaseResult* phase : {&crowdPreviews, &crowdMakes}) {
            for (const Tally& t : phase->kinds)
                crowdErrors += t.errors;
        }
        char head[200];
        // The comma goes before every entry but the first, giving the "without_idle" and
        // "with_idle" keys in that order.
        std::snprintf(head, sizeof head,
                      "%s\"%s\":{\"idle_sockets\":%d,\"idle_sockets_reopened\":%ld,"
                      "\"listen_overflows\":%ld,",
                      crowdJson.empty() ? "" : ",", withIdle ? "with_idle" : "without_idle",
                      withIdle ? settings.idle : 0, reopened, overflows);
        crowdJson += head;
        crowdJson +=
            "\"previews\":" + tallyJson(crowdPreviews.kinds[Preview], crowdPreviews.seconds) +
            ",\"makes\":" + tallyJson(crowdMakes.kinds[Make], crowdMakes.seconds) + "}";
    }

    // A final request after all the load checks that the site still answers before it is stopped.
    httplib::Client probe("127.0.0.1", port);
    auto alive = probe.Get("/");
    const bool stillServing = alive && alive->status == 200;
    const auto stopBegin = Clock::now();
    skinSite.stop();
    const double stopMs =
        std::chrono::duration<double, std::milli>(Clock::now() - stopBegin).count();

    // The top-level totals cover the cold, previews, makes and mixed phases; crowd errors are kept
    // apart in crowdErrors.
    long requests = cold.requests, errors = cold.errors;
    for (const PhaseResult* phase : {&previews, &makes, &mixed}) {
        for (const Tally& t : phase->kinds) {
            requests += t.requests;
            errors += t.errors;
        }
    }
    std::printf(
        "{\"benchmark\":\"skinsite_load\",\"connections\":%d,\"max_makes\":%d,"
        "\"make_share\":%.2f,"
        "\"time_limit_seconds\":%.0f,\"aborted\":%s,\"start_ms\":%.1f,\"stop_ms\":%.1f,"
        "\"requests\":%ld,"
        "\"errors\":%ld,\"serving_after\":%s,\"cold_previews\":%s,\"previews_only\":%s,"
        "\"makes_only\":%s,\"mixed\":%s,\"crowd\":{\"clients\":%d,\"threads\":%d,%s}}\n",
        settings.connections, options.maxMakes, settings.makeShare, settings.timeLimit,
        shared.aborted ? "true" : "false", startMs, stopMs, requests, errors,
        stillServing ? "true" : "false", tallyJson(cold, coldSeconds).c_str(),
        phaseJson(previews).c_str(), phaseJson(makes).c_str(), phaseJson(mixed).c_str(),
        settings.crowd, options.threads, crowdJson.c_str());
    // Exit 0 only when no phase, crowd included, saw an error, the deadline was not reached and
    // the site still served.
    return errors == 0 && crowdErrors == 0 && !shared.aborted && stillServing ? 0 : 1;
}
