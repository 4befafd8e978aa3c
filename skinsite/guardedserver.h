// The site's HTTP server: httplib's request handling behind our own connection handling. One
// thread accepts connections, refuses other accounts' at once, waits for whole requests and
// sends answers; the serving threads get a connection only once a whole request is in, so no
// client that is slow to send or to read holds one of them. Makes in progress are capped, and
// every wait ends at once when the site stops.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quelvo::skinsite {

struct ServerLimits {
    // From the moment a request may begin until its head and body are in.
    std::chrono::milliseconds requestTime{10000};
    // From the moment a request may begin until its whole head is in.
    std::chrono::milliseconds headTime{4000};
    // Makes served at once; one more gets the busy page.
    int maxMakes = 4;
    // Largest request head, and largest body waited for.
    std::size_t maxHeadBytes = 16 * 1024;
    std::size_t maxBodyBytes = 16 * 1024;
    // Threads that serve whole requests.
    int threads = 8;
    // Connections held at once; one more ends the one that has waited longest for its request.
    std::size_t maxConnections = 256;
    // Connections from other local accounts are closed unanswered.
    bool ownAccountOnly = false;
    // When set, every address starts with "/<pathPrefix>/" and others get the not-found page.
    std::string pathPrefix;
    // Called on a serving thread when a make has its place, before it is served; tests hold
    // makes in progress with it.
    std::function<void()> makeTaken;
};

class GuardedServer : public httplib::Server {
public:
    // `errorPage` gives the HTML page of an error status with a short reason.
    GuardedServer(ServerLimits limits,
                  std::function<std::string(int status, std::string_view why)> errorPage);
    ~GuardedServer() override;

    // After bind_to_port() or bind_to_any_port() succeeded: the port heads must name.
    void bound(int port);
    // Serves on the calling thread until halt(). Call once, after bound().
    void serve();
    // Stops serving: every wait ends at once. Safe from any thread, more than once.
    void halt();
    // Called from a handler: the connection ends after this answer (its body may be unread).
    static void closeAfterAnswer();

    struct Connection;

private:
    enum class Readiness { More, Ready, TooLarge };
    Readiness assess(Connection& c) const;
    // Takes the secret path off the target of the head just read; false when it lacks it.
    bool takeSecretPath(Connection& c) const;
    void serveConnection(Connection& c);
    // Serves the request at the start of `c.in`; false when the connection ends after it.
    bool serveRequest(Connection& c, std::size_t headLength);
    void answerError(Connection& c, int status, std::string_view why, const std::string& allow,
                     bool headOnly) const;
    void work();
    void handBack(std::unique_ptr<Connection> c);

    ServerLimits m_limits;
    std::function<std::string(int, std::string_view)> m_errorPage;
    int m_port = 0;
    int m_candidateFd = -1;  // the socket httplib made last
    int m_listenFd = -1;
    int m_stopFd = -1;
    int m_wakeFd = -1;
    std::atomic<bool> m_halted{false};
    std::atomic<int> m_makes{0};

    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::deque<std::unique_ptr<Connection>> m_ready;      // whole requests for the serving threads
    std::vector<std::unique_ptr<Connection>> m_returned;  // back from them
    bool m_loopEnded = false;
    std::vector<std::thread> m_workers;
};

}  // namespace quelvo::skinsite
