// The event loop, request reader, worker pool and TLS of the server's HTTP front.
#include "server/HttpFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "server/FormFields.h"
#include "server/UsableCores.h"

namespace {

using Clock = std::chrono::steady_clock;
// Epoll events carry a 64-bit id, not a pointer. 0 and 1 stand for the two fixed descriptors, so
// connections count up from 2. Ids are not handed out twice, so an event for a connection closed
// earlier in the same batch finds nothing in the map.
constexpr uint64_t LISTEN_ID = 0;
constexpr uint64_t WAKE_ID = 1;
// Both the longest sleep of the event loop and the shortest gap between two sweeps, so an expired
// deadline is noticed a little late, not to the millisecond.
constexpr int SWEEP_MS = 50;
// After an error reply, what the client still sends is read and dropped for this long before the
// connection is closed, so the reply is not lost to a reset.
constexpr int LINGER_MS = 1000;

// A status missing from the table still gets a phrase by its range: 206 gives "OK", 418 gives
// "Error".
const char* reasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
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
        case 411:
            return "Length Required";
        case 413:
            return "Payload Too Large";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return status < 400 ? "OK" : "Error";
    }
}

// Folds ASCII letters only, independent of the locale. The size check comes first so that b[i]
// stays in range.
bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The result points into the caller's characters, so it must not outlive them.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// True when the comma-separated header value holds `token` (any case).
bool hasToken(std::string_view value, std::string_view token) {
    // For "keep-alive, Upgrade" the pieces tested are "keep-alive" and "Upgrade". Without a comma,
    // substr() takes all that is left and the loop ends after that piece. An empty value holds no
    // token.
    while (!value.empty()) {
        size_t comma = value.find(',');
        if (sameLetters(trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Builds a whole reply without a worker or a handler. For 503 the body is "503 Service
// Unavailable" and a newline, so Content-Length is 24.
std::string plainReply(int status, bool keepAlive) {
    std::string body = std::to_string(status) + " " + reasonPhrase(status) + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n") +
           body;
}

// Leaves the port out, so connections from one host share one key in perAddress.
std::string peerAddress(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                  sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                  sizeof text);
    }
    return text;
}

// Takes the earliest queued OpenSSL error, then empties the queue so that leftovers are not blamed
// on a later call.
std::string sslError() {
    char text[256] = "unknown TLS error";
    unsigned long code = ERR_get_error();
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return text;
}

}  // namespace

// One client socket and its progress. A request moves it from READING to WORKING to WRITING, then
// back to READING, or to DRAINING when the connection is to end; TLS connections begin in
// HANDSHAKE. The loop thread alone reads and changes these fields; a worker gets copies of the
// descriptor and the SSL pointer in its Job.
struct HttpFront::Connection {
    enum class State { HANDSHAKE, READING, WORKING, WRITING, DRAINING };

    uint64_t id = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::string address;
    State state = State::READING;
    // Its meaning follows the state: time left for the handshake, the head, the body, the write or
    // the draining. sweep() closes the connection once it has passed, except while a worker has
    // the request.
    Clock::time_point deadline;
    // No byte of the next request yet: the idle or first-request deadline runs.
    bool betweenRequests = true;
    // The mask last given to epoll; watch() compares against it to save a system call.
    uint32_t events = 0;
    // TLS can need the opposite direction: a read may have to wait until the socket is writable,
    // and a write until it is readable. watch() turns the wanted event round when one of these is
    // set.
    bool sslWantsWrite = false;
    bool sslWantsRead = false;
    // The client hung up while a worker had its request: closed when the worker hands back, so
    // the descriptor is not reused under the worker's reply.
    bool peerGone = false;

    // Bytes received and not yet consumed. They may run past the current request into the next
    // one.
    std::string in;
    // How much of `in` was already searched for the blank line that ends the head.
    size_t scanned = 0;
    // Counts the blank line too. Zero means the head has not been parsed yet, which is how
    // process() knows where to go on.
    size_t headLength = 0;
    size_t bodyLength = 0;
    // Holds the parsed head while the body is still arriving; moves into the Job once the request
    // is complete.
    std::unique_ptr<httplib::Request> request;
    bool keepAlive = true;

    std::string out;
    size_t outPos = 0;
    bool closeAfterWrite = false;
};

// A complete request on its way to a worker. The descriptor and SSL object are borrowed: they stay
// open because the loop does not close a connection in the WORKING state until the workers have
// been joined.
struct HttpFront::Job {
    uint64_t connection = 0;
    int fd = -1;
    SSL* ssl = nullptr;
    std::unique_ptr<httplib::Request> request;
    bool keepAlive = true;
};

// The state of one serve() call. The thread in run() owns the epoll set and the connections;
// workers take from `jobs` and put into `done`, and a write to the wake descriptor tells the loop
// that a reply is there. The two queues are the meeting points between the threads, each under its
// own mutex.
struct HttpFront::Loop {
    struct Done {
        uint64_t connection;
        std::string bytes;
        bool keepAlive;
        // What the worker already wrote itself; the loop writes the rest.
        size_t written = 0;
        bool failed = false;
        bool sslWantsRead = false;
    };

    HttpFront& front;
    int epoll = -1;
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
    // Open connections by client address, for the per-address limit. close() drops an entry when
    // its count reaches zero.
    std::unordered_map<std::string, int> perAddress;
    uint64_t nextId = 2;
    bool acceptPaused = false;
    Clock::time_point acceptResume;

    // Guards `jobs` and `quit`, which the workers wait on together.
    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    bool quit = false;
    std::vector<std::thread> workers;

    std::mutex doneMutex;
    std::vector<Done> done;

    explicit Loop(HttpFront& owner) : front(owner) {}

    bool run();
    void work();
    void acceptAll();
    void onEvent(uint64_t id, uint32_t events);
    void handshake(Connection& c);
    void readable(Connection& c);
    void process(Connection& c);
    void writable(Connection& c);
    void drain(Connection& c);
    void deliver(Done& reply);
    void replyFromLoop(Connection& c, int status);
    void sweep(Clock::time_point now);
    void close(uint64_t id);
    void watch(Connection& c);
    long readSome(Connection& c, char* buffer, size_t size);
    long writeSome(Connection& c, const char* data, size_t size);
};

// A worker count of zero or less means that usableCores() decides it.
HttpFront::HttpFront(Limits limits) : mLimits(limits) {
    if (mLimits.workers <= 0) {
        mLimits.workers = usableCores();
    }
}

HttpFront::~HttpFront() {
    if (mListenFd >= 0) ::close(mListenFd);
    if (mWakeFd >= 0) ::close(mWakeFd);
    if (mTls) SSL_CTX_free(static_cast<SSL_CTX*>(mTls));
}

// Takes the plain text at the start of the pattern, so that handle() can rule out most paths by a
// string compare before running the regex. "/rank/(\d+)" gives "/rank/"; "/ab?c" gives "/a",
// because the "b" may be absent. An invalid pattern throws from std::regex before the route is
// added.
void HttpFront::addRoute(const char* method, const std::string& pattern, Handler handler) {
    Route route;
    route.method = method;
    for (char c : pattern) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) {
            // A quantifier makes the character before it optional.
            if ((c == '?' || c == '*' || c == '{') && !route.literalPrefix.empty()) {
                route.literalPrefix.pop_back();
            }
            break;
        }
        route.literalPrefix += c;
    }
    route.pattern = std::regex(pattern);
    route.handler = std::move(handler);
    mRoutes.push_back(std::move(route));
}

void HttpFront::Get(const std::string& pattern, Handler handler) {
    addRoute("GET", pattern, std::move(handler));
}

void HttpFront::Post(const std::string& pattern, Handler handler) {
    addRoute("POST", pattern, std::move(handler));
}

// Prepares a new context completely and puts it in place only when the certificate and key load
// and match. On failure the new one is freed and the previous setting stays.
bool HttpFront::setTls(const std::string& certificateFile, const std::string& keyFile,
                       std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "TLS: " + sslError();
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Partial writes let SSL_write report progress before the whole reply is out. The moving
    // buffer mode is needed because a write begun by a worker may be retried by the loop after the
    // reply string has been moved to another place.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(ctx, certificateFile.c_str()) != 1) {
        error = certificateFile + ": " + sslError();
    } else if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error = keyFile + ": " + sslError();
    } else if (SSL_CTX_check_private_key(ctx) != 1) {
        error = keyFile + ": the key does not belong to " + certificateFile;
    } else {
        if (mTls) SSL_CTX_free(static_cast<SSL_CTX*>(mTls));
        mTls = ctx;
        return true;
    }
    SSL_CTX_free(ctx);
    return false;
}

// Accepts a numeric address, so no name lookup takes place. With port 0 the system picks a free
// port, which is why the returned number is read back from the socket.
int HttpFront::bind(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
        error = "not a numeric address: " + host;
        return -1;
    }
    // The listening socket must not block: acceptAll() keeps accepting until the system reports
    // that nothing is waiting.
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Lets a restarted server bind while connections of the previous run are still in TIME_WAIT.
    int yes = 1;
    bool ok = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
              ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    freeaddrinfo(found);
    if (!ok) {
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    int boundPort = bound.ss_family == AF_INET6
                        ? ntohs(reinterpret_cast<sockaddr_in6&>(bound).sin6_port)
                        : ntohs(reinterpret_cast<sockaddr_in&>(bound).sin_port);
    mListenFd = fd;
    mWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return boundPort;
}

// Needs a successful bind() first. Blocks in run() until stop() or a failure of epoll.
bool HttpFront::serve() {
    if (mListenFd < 0 || mWakeFd < 0) return false;
    mLoop = std::make_unique<Loop>(*this);
    bool ok = mLoop->run();
    mLoop.reset();
    return ok;
}

// Sets the flag before waking the loop. The other way round, the loop could wake, find the flag
// unset and sleep again until its timeout.
void HttpFront::stop() {
    mStopping = true;
    if (mWakeFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(mWakeFd, &one, sizeof one);
    }
}

// Turns a request into the complete bytes of its reply. Several workers run this at the same time,
// so the handlers and the three callbacks must be able to run in parallel.
std::string HttpFront::handle(httplib::Request& req, bool keepAlive) {
    httplib::Response res;
    bool routed = false;
    for (const Route& route : mRoutes) {
        // Cheapest test first. The regex must match the whole path and fills req.matches for the
        // handler. Routes are tried in the order they were added and the first match ends the
        // search.
        if (route.method != req.method ||
            req.path.compare(0, route.literalPrefix.size(), route.literalPrefix) != 0 ||
            !std::regex_match(req.path, req.matches, route.pattern)) {
            continue;
        }
        routed = true;
        // An exception leaving a worker thread would end the process, so whatever a handler throws
        // becomes a reply here.
        try {
            route.handler(req, res);
        } catch (...) {
            if (mExceptionHandler) {
                mExceptionHandler(req, res, std::current_exception());
            } else {
                res.status = 500;
            }
        }
        break;
    }
    // A GET or POST without a route gives 404, even when the path exists for the other method;
    // other methods give 405.
    if (!routed) res.status = (req.method == "GET" || req.method == "POST") ? 404 : 405;
    // -1 is the value of a status no handler has set. It must be settled before the error handler
    // and the logger look at it.
    if (res.status == -1) res.status = 200;
    if (res.status >= 400 && mErrorHandler) mErrorHandler(req, res);
    if (mLogger) mLogger(req, res);
    ++mStats.requests;

    std::string out;
    out.reserve(res.body.size() + 256);
    out += "HTTP/1.1 ";
    out += std::to_string(res.status);
    out += ' ';
    out += reasonPhrase(res.status);
    out += "\r\n";
    for (const auto& [name, value] : res.headers) {
        // These two are written below from the real body size and the keep-alive decision; a
        // second copy from a handler could contradict them.
        if (sameLetters(name, "Content-Length") || sameLetters(name, "Connection")) continue;
        out += name;
        out += ": ";
        out += value;
        out += "\r\n";
    }
    out += "Content-Length: ";
    out += std::to_string(res.body.size());
    out += keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n";
    out += res.body;
    return out;
}

bool HttpFront::Loop::run() {
    epoll = epoll_create1(EPOLL_CLOEXEC);
    if (epoll < 0) return false;
    epoll_event listen{};
    listen.events = EPOLLIN;
    listen.data.u64 = LISTEN_ID;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.u64 = WAKE_ID;
    if (epoll_ctl(epoll, EPOLL_CTL_ADD, front.mListenFd, &listen) != 0 ||
        epoll_ctl(epoll, EPOLL_CTL_ADD, front.mWakeFd, &wake) != 0) {
        ::close(epoll);
        return false;
    }
    // The workers start after the last early return, so the failures above have no threads to
    // join.
    for (int i = 0; i < front.mLimits.workers; ++i) workers.emplace_back([this] { work(); });

    Clock::time_point lastSweep = Clock::now();
    epoll_event events[256];
    bool ok = true;
    while (!front.mStopping) {
        // The timeout keeps sweeps running when no client sends anything.
        int n = epoll_wait(epoll, events, 256, SWEEP_MS);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (int i = 0; i < n; ++i) {
            uint64_t id = events[i].data.u64;
            if (id == LISTEN_ID) {
                acceptAll();
            } else if (id == WAKE_ID) {
                uint64_t count = 0;
                // Reading resets the counter, so many finished replies may share one wake-up. It
                // comes before the swap: a reply added after the swap raises the counter again and
                // wakes the loop once more.
                [[maybe_unused]] ssize_t r = ::read(front.mWakeFd, &count, sizeof count);
                std::vector<Done> replies;
                {
                    // The lock covers just the swap, so workers can hand in replies while
                    // deliver() writes to sockets.
                    std::lock_guard<std::mutex> lock(doneMutex);
                    replies.swap(done);
                }
                for (Done& reply : replies) deliver(reply);
            } else {
                onEvent(id, events[i].events);
            }
        }
        Clock::time_point now = Clock::now();
        // Tested after each batch as well, since under steady load epoll_wait() may not reach its
        // timeout.
        if (now - lastSweep >= std::chrono::milliseconds(SWEEP_MS)) {
            sweep(now);
            lastSweep = now;
        }
    }

    {
        // Set under the mutex so that a worker between testing its condition and falling asleep
        // does not miss the notification.
        std::lock_guard<std::mutex> lock(jobMutex);
        quit = true;
    }
    jobReady.notify_all();
    // Workers still use the descriptors and SSL objects of the connections, so they must be gone
    // before any of these is closed.
    for (std::thread& t : workers) t.join();
    // close() erases from the map, so the ids are copied first instead of closing while iterating.
    std::vector<uint64_t> ids;
    for (const auto& [id, c] : connections) ids.push_back(id);
    for (uint64_t id : ids) close(id);
    ::close(epoll);
    return ok;
}

// The life of one worker: wait for a job, run its handler, write as much of the reply as the
// socket takes, and hand the rest back to the loop.
void HttpFront::Loop::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(jobMutex);
            jobReady.wait(lock, [this] { return quit || !jobs.empty(); });
            // The wait ends with an empty queue only when quitting, so jobs already queued are
            // still handled before the thread leaves.
            if (jobs.empty()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        Done reply{job.connection, front.handle(*job.request, job.keepAlive), job.keepAlive};
        // Most replies fit the socket's buffer: written here, they reach the client without
        // waiting for the event thread, which only learns that the connection reads again.
        while (reply.written < reply.bytes.size()) {
            const char* data = reply.bytes.data() + reply.written;
            size_t left = reply.bytes.size() - reply.written;
            long n;
            if (job.ssl) {
                // SSL_get_error() also looks at this thread's error queue; an old entry would make
                // a harmless result look like a failure.
                ERR_clear_error();
                int r = SSL_write(job.ssl, data, static_cast<int>(left));
                int error = r > 0 ? SSL_ERROR_NONE : SSL_get_error(job.ssl, r);
                // Same meaning as in writeSome(): a positive count was written, -1 means try
                // later, -2 means the connection is broken.
                n = r > 0                                                             ? r
                    : (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) ? -1
                                                                                      : -2;
                reply.sslWantsRead = error == SSL_ERROR_WANT_READ;
            } else {
                // MSG_NOSIGNAL turns a write to a closed connection into an error code; otherwise
                // SIGPIPE could end the process.
                ssize_t r = send(job.fd, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
                n = r >= 0                                                        ? r
                    : (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1
                                                                                  : -2;
            }
            // The socket is full, and waiting here would tie up the worker. If 65536 of 100000
            // bytes went out, the loop goes on from byte 65536.
            if (n == -1) break;
            if (n <= 0) {
                reply.failed = true;
                break;
            }
            reply.written += static_cast<size_t>(n);
        }
        {
            // From this point the loop may close the connection, so job.fd and job.ssl must not be
            // used after the push.
            std::lock_guard<std::mutex> lock(doneMutex);
            done.push_back(std::move(reply));
        }
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(front.mWakeFd, &one, sizeof one);
    }
}

void HttpFront::Loop::acceptAll() {
    const Limits& limits = front.mLimits;
    for (;;) {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        int fd = accept4(front.mListenFd, reinterpret_cast<sockaddr*>(&address), &length,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The client gave up before it was accepted, or a signal came in; others may still be
            // waiting in the queue.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop accepting for a moment rather than spin.
                epoll_ctl(epoll, EPOLL_CTL_DEL, front.mListenFd, nullptr);
                acceptPaused = true;
                // sweep() puts the listening socket back into the epoll set once this time has
                // passed.
                acceptResume = Clock::now() + std::chrono::milliseconds(100);
            }
            return;
        }
        std::string peer = peerAddress(address);
        // Creates a zero entry for a new address. The reference stays valid while the map grows,
        // so it can be raised at the end.
        int& fromPeer = perAddress[peer];
        // A per-address limit of zero or less means no such limit. With a limit of 8, the ninth
        // connection at one time is refused.
        if (static_cast<int>(connections.size()) >= limits.maxConnections ||
            (limits.maxPerAddress > 0 && fromPeer >= limits.maxPerAddress)) {
            if (fromPeer == 0) perAddress.erase(peer);
            ++front.mStats.refused;
            // A TLS client expects a handshake and could not read this plain text, so it is just
            // disconnected.
            if (!front.mTls) {
                std::string busy = plainReply(503, false);
                [[maybe_unused]] ssize_t n =
                    send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::close(fd);
            continue;
        }
        int yes = 1;
        // Sends small replies at once instead of holding them back to be joined with later data.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->id = nextId++;
        c->fd = fd;
        c->address = std::move(peer);
        // Covers the TLS handshake and the wait for the first byte of a request; readable() starts
        // it afresh at that byte.
        c->deadline = Clock::now() + std::chrono::milliseconds(limits.headTimeoutMs);
        if (front.mTls) {
            c->ssl = SSL_new(static_cast<SSL_CTX*>(front.mTls));
            if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) {
                if (c->ssl) SSL_free(c->ssl);
                ::close(fd);
                continue;
            }
            SSL_set_accept_state(c->ssl);
            c->state = Connection::State::HANDSHAKE;
        }
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = c->id;
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
            if (c->ssl) SSL_free(c->ssl);
            ::close(fd);
            continue;
        }
        c->events = EPOLLIN;
        // Counted once the connection is really registered, so that each count has its counterpart
        // in close().
        ++fromPeer;
        ++front.mStats.accepted;
        ++front.mStats.open;
        connections.emplace(c->id, std::move(c));
    }
}

// Destroys the Connection, so callers must not touch their reference afterwards. An unknown id
// does nothing. No worker may still be using the descriptor.
void HttpFront::Loop::close(uint64_t id) {
    auto it = connections.find(id);
    if (it == connections.end()) return;
    Connection& c = *it->second;
    epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    if (c.ssl) SSL_free(c.ssl);
    ::close(c.fd);
    auto peer = perAddress.find(c.address);
    if (peer != perAddress.end() && --peer->second <= 0) perAddress.erase(peer);
    --front.mStats.open;
    connections.erase(it);
}

// Makes the epoll registration fit the state; to be called after a change of state or of the TLS
// wants that should wait for an event.
void HttpFront::Loop::watch(Connection& c) {
    uint32_t wanted = 0;
    switch (c.state) {
        case Connection::State::HANDSHAKE:
        case Connection::State::READING:
        case Connection::State::DRAINING:
            wanted = c.sslWantsWrite ? EPOLLOUT : EPOLLIN;
            break;
        case Connection::State::WRITING:
            wanted = c.sslWantsRead ? EPOLLIN : EPOLLOUT;
            break;
        case Connection::State::WORKING:
            // Nothing is asked for while a worker has the request, so unread input does not wake
            // the loop again and again. Epoll still reports errors and hang-ups with an empty
            // mask, which onEvent() relies on.
            wanted = 0;
            break;
    }
    if (wanted == c.events) return;
    epoll_event event{};
    event.events = wanted;
    event.data.u64 = c.id;
    epoll_ctl(epoll, EPOLL_CTL_MOD, c.fd, &event);
    c.events = wanted;
}

// Returns the number of bytes read, 0 when the client ended the stream in order, -1 when nothing
// can be read now and -2 when the connection is broken. For TLS it also records which direction to
// wait for.
long HttpFront::Loop::readSome(Connection& c, char* buffer, size_t size) {
    if (!c.ssl) {
        ssize_t n = recv(c.fd, buffer, size, 0);
        if (n >= 0) return n;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
    }
    ERR_clear_error();
    int n = SSL_read(c.ssl, buffer, static_cast<int>(size));
    if (n > 0) {
        c.sslWantsWrite = false;
        return n;
    }
    switch (SSL_get_error(c.ssl, n)) {
        case SSL_ERROR_WANT_READ:
            c.sslWantsWrite = false;
            return -1;
        case SSL_ERROR_WANT_WRITE:
            c.sslWantsWrite = true;
            return -1;
        // The client sent its TLS closing message: the counterpart of recv() returning 0.
        case SSL_ERROR_ZERO_RETURN:
            return 0;
        default:
            return -2;
    }
}

// The writing side of readSome(), with the same -1 and -2. It uses sslWantsRead, because here
// waiting to read is the exception.
long HttpFront::Loop::writeSome(Connection& c, const char* data, size_t size) {
    if (!c.ssl) {
        ssize_t n = send(c.fd, data, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
    }
    ERR_clear_error();
    int n = SSL_write(c.ssl, data, static_cast<int>(size));
    if (n > 0) {
        c.sslWantsRead = false;
        return n;
    }
    switch (SSL_get_error(c.ssl, n)) {
        case SSL_ERROR_WANT_WRITE:
            c.sslWantsRead = false;
            return -1;
        case SSL_ERROR_WANT_READ:
            c.sslWantsRead = true;
            return -1;
        default:
            return -2;
    }
}

void HttpFront::Loop::onEvent(uint64_t id, uint32_t events) {
    auto it = connections.find(id);
    // An earlier event of the same batch may have closed this connection already.
    if (it == connections.end()) return;
    Connection& c = *it->second;
    if (events & EPOLLERR) {
        if (c.state == Connection::State::WORKING) {
            c.peerGone = true;
            // Reported for as long as it lasts: out of the set until the worker hands back.
            epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        } else {
            close(id);
        }
        return;
    }
    switch (c.state) {
        case Connection::State::HANDSHAKE:
            handshake(c);
            break;
        case Connection::State::READING:
            readable(c);
            break;
        case Connection::State::WRITING:
            writable(c);
            break;
        case Connection::State::DRAINING:
            drain(c);
            break;
        case Connection::State::WORKING:
            // The client hung up while its request is handled; the reply will find no one.
            if (events & EPOLLHUP) {
                c.peerGone = true;
                epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
            }
            break;
    }
}

void HttpFront::Loop::handshake(Connection& c) {
    ERR_clear_error();
    int r = SSL_do_handshake(c.ssl);
    if (r == 1) {
        c.sslWantsWrite = false;
        c.state = Connection::State::READING;
        // Read at once: the first request may already sit in OpenSSL's buffer, and epoll sees just
        // the socket.
        readable(c);
        return;
    }
    int error = SSL_get_error(c.ssl, r);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        c.sslWantsWrite = error == SSL_ERROR_WANT_WRITE;
        watch(c);
        return;
    }
    close(c.id);
}

void HttpFront::Loop::readable(Connection& c) {
    const Limits& limits = front.mLimits;
    // Enough for the largest request allowed; anything past it is not read until this one is
    // answered.
    size_t cap = limits.maxHeadBytes + limits.maxBodyBytes + 4096;
    char buffer[16384];
    // Bounds one call to roughly 256 KiB, so a fast sender cannot keep the event thread from the
    // other connections.
    size_t taken = 0;
    uint64_t id = c.id;
    while (c.in.size() < cap && taken < 256 * 1024) {
        long n = readSome(c, buffer, std::min(sizeof buffer, cap - c.in.size()));
        if (n == -1) break;
        if (n <= 0) {
            close(id);
            return;
        }
        // The first byte of a request ends the idle time and starts the head deadline. Later bytes
        // do not extend it, so sending one byte now and then does not keep a connection open.
        if (c.betweenRequests) {
            c.betweenRequests = false;
            c.deadline = Clock::now() + std::chrono::milliseconds(limits.headTimeoutMs);
        }
        c.in.append(buffer, static_cast<size_t>(n));
        taken += static_cast<size_t>(n);
    }
    process(c);
}

// Ends the conversation with an error. The connection is closed after it, since the remaining
// input can no longer be split into requests reliably. writable() may destroy the connection, so
// callers return right away.
void HttpFront::Loop::replyFromLoop(Connection& c, int status) {
    c.out = plainReply(status, false);
    c.outPos = 0;
    c.closeAfterWrite = true;
    c.state = Connection::State::WRITING;
    c.deadline = Clock::now() + std::chrono::milliseconds(front.mLimits.writeTimeoutMs);
    writable(c);
}

// Works on whatever `in` holds, in two steps: parse the head once it is complete, then wait for
// the body. It is called again after each read, and a nonzero headLength skips the first step. A
// complete request is cut out of `in` and queued for a worker.
void HttpFront::Loop::process(Connection& c) {
    const Limits& limits = front.mLimits;
    if (c.headLength == 0) {
        // Goes back three bytes because the blank line may be split between reads. If 100 bytes
        // were searched and end in "\r\n\r", a "\n" arriving next completes a match at 97, where
        // this search begins.
        size_t from = c.scanned >= 3 ? c.scanned - 3 : 0;
        size_t end = c.in.find("\r\n\r\n", from);
        if (end == std::string::npos) {
            c.scanned = c.in.size();
            if (c.in.size() > limits.maxHeadBytes) {
                replyFromLoop(c, 431);
            } else {
                watch(c);
            }
            return;
        }
        c.headLength = end + 4;
        // Checked again here, as a head that is too long can arrive complete in a single read.
        if (c.headLength > limits.maxHeadBytes) {
            replyFromLoop(c, 431);
            return;
        }
        // Leaves out the closing blank line, so the last field has no line end of its own. The
        // view points into `in`, which must not change while the head is parsed.
        std::string_view head(c.in.data(), end);
        auto req = std::make_unique<httplib::Request>();
        size_t lineEnd = head.find("\r\n");
        std::string_view line = head.substr(0, lineEnd);
        size_t sp1 = line.find(' ');
        size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
        // The request line must have exactly two spaces: "GET /a b HTTP/1.1" is answered with 400.
        if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
            replyFromLoop(c, 400);
            return;
        }
        req->method = std::string(line.substr(0, sp1));
        req->target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
        req->version = std::string(line.substr(sp2 + 1));
        // "HTTP/2.0" gets 505, as a version that is not spoken here; anything not beginning with
        // "HTTP/" gets 400.
        if (req->version != "HTTP/1.1" && req->version != "HTTP/1.0") {
            replyFromLoop(c, req->version.compare(0, 5, "HTTP/") == 0 ? 505 : 400);
            return;
        }
        if (req->target.empty() || req->target[0] != '/') {
            replyFromLoop(c, 400);
            return;
        }
        // The target is split before decoding, so an encoded question mark (%3F) stays part of the
        // path.
        size_t query = req->target.find('?');
        if (!FormFields::percentDecode(std::string_view(req->target).substr(0, query), req->path,
                                       false)) {
            replyFromLoop(c, 400);
            return;
        }
        if (query != std::string::npos) {
            FormFields fields;
            fields.parse(std::string_view(req->target).substr(query + 1));
            for (auto& [name, value] : fields.fields()) req->params.emplace(name, value);
        }
        bool lengthSeen = false;
        bool chunked = false;
        bool expectContinue = false;
        std::string connection;
        size_t length = 0;
        // With a request line alone there is no line end to find, and the field loop is skipped.
        size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t next = head.find("\r\n", pos);
            if (next == std::string_view::npos) next = head.size();
            std::string_view field = head.substr(pos, next - pos);
            pos = next + 2;
            size_t colon = field.find(':');
            // Refuses a line without a colon or without a name, a space in the name, and a
            // continuation line that begins with a space or tab.
            if (colon == 0 || colon == std::string_view::npos || field[0] == ' ' ||
                field[0] == '\t' || field.substr(0, colon).find(' ') != std::string_view::npos) {
                replyFromLoop(c, 400);
                return;
            }
            std::string_view name = field.substr(0, colon);
            std::string_view value = trim(field.substr(colon + 1));
            if (sameLetters(name, "Content-Length")) {
                size_t parsed = 0;
                // At most 12 digits, so the value stays below 10^12 and the sum cannot overflow a
                // 64-bit size_t. Leading zeros count as digits too.
                if (value.empty() || value.size() > 12) {
                    replyFromLoop(c, value.size() > 12 ? 413 : 400);
                    return;
                }
                for (char d : value) {
                    if (d < '0' || d > '9') {
                        replyFromLoop(c, 400);
                        return;
                    }
                    parsed = parsed * 10 + static_cast<size_t>(d - '0');
                }
                // A repeated length is accepted if it is the same; two different ones would leave
                // it unclear where the body ends.
                if (lengthSeen && parsed != length) {
                    replyFromLoop(c, 400);
                    return;
                }
                lengthSeen = true;
                length = parsed;
            } else if (sameLetters(name, "Transfer-Encoding")) {
                chunked = true;
            } else if (sameLetters(name, "Expect")) {
                expectContinue = sameLetters(value, "100-continue");
            } else if (sameLetters(name, "Connection")) {
                connection = std::string(value);
            }
            req->headers.emplace(std::string(name), std::string(value));
        }
        if (chunked) {
            // Every client of this server sends a length; a chunked body is not read.
            replyFromLoop(c, 501);
            return;
        }
        // Judged by the announced length, so the client is refused without waiting for the body.
        if (length > limits.maxBodyBytes) {
            replyFromLoop(c, 413);
            return;
        }
        // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes unless asked to keep
        // it.
        c.keepAlive = req->version == "HTTP/1.1" ? !hasToken(connection, "close")
                                                 : hasToken(connection, "keep-alive");
        req->remote_addr = c.address;
        c.bodyLength = length;
        c.request = std::move(req);
        // One deadline for the whole body, counted from the end of the head and not renewed by
        // each read.
        c.deadline = Clock::now() + std::chrono::milliseconds(limits.bodyTimeoutMs);
        // Such a client holds its body back until it gets this line. If the body is already here,
        // the line is not needed.
        if (expectContinue && c.in.size() < c.headLength + c.bodyLength) {
            static const char CONTINUE[] = "HTTP/1.1 100 Continue\r\n\r\n";
            writeSome(c, CONTINUE, sizeof CONTINUE - 1);
        }
    }
    if (c.in.size() < c.headLength + c.bodyLength) {
        watch(c);
        return;
    }
    c.request->body = c.in.substr(c.headLength, c.bodyLength);
    // Whatever follows stays for the next request: with a 200-byte head, a 50-byte body and 300
    // bytes received, 50 remain.
    c.in.erase(0, c.headLength + c.bodyLength);
    c.scanned = 0;
    c.headLength = 0;
    c.bodyLength = 0;
    Job job;
    job.connection = c.id;
    job.fd = c.fd;
    job.ssl = c.ssl;
    job.request = std::move(c.request);
    // During a stop the reply announces the close.
    job.keepAlive = c.keepAlive && !front.mStopping;
    // From here until deliver() the loop neither reads nor writes this connection, so one thread
    // at a time uses the SSL object.
    c.state = Connection::State::WORKING;
    watch(c);
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        jobs.push_back(std::move(job));
    }
    jobReady.notify_one();
}

// Takes a connection back from its worker. The worker is done with the descriptor by now, so a
// close put off because the client hung up can take place here.
void HttpFront::Loop::deliver(Done& reply) {
    auto it = connections.find(reply.connection);
    if (it == connections.end()) return;
    Connection& c = *it->second;
    if (c.peerGone || reply.failed) {
        close(c.id);
        return;
    }
    c.out = std::move(reply.bytes);
    c.outPos = reply.written;
    c.sslWantsRead = reply.sslWantsRead;
    c.closeAfterWrite = !reply.keepAlive;
    c.state = Connection::State::WRITING;
    c.deadline = Clock::now() + std::chrono::milliseconds(front.mLimits.writeTimeoutMs);
    // Called even when the worker wrote everything: with nothing left to send, writable() goes
    // straight on to the next request or the close.
    writable(c);
}

// Sends the rest of `out`, waiting for epoll when the socket is full. Once all is out, it either
// begins the orderly close or makes the connection ready for the next request. The connection may
// be destroyed on return.
void HttpFront::Loop::writable(Connection& c) {
    while (c.outPos < c.out.size()) {
        long n = writeSome(c, c.out.data() + c.outPos, c.out.size() - c.outPos);
        if (n == -1) {
            watch(c);
            return;
        }
        if (n <= 0) {
            close(c.id);
            return;
        }
        c.outPos += static_cast<size_t>(n);
    }
    c.out.clear();
    c.outPos = 0;
    Clock::time_point now = Clock::now();
    if (c.closeAfterWrite) {
        if (c.ssl) SSL_shutdown(c.ssl);
        // Closes the sending side alone: the client sees the end of the reply while drain() goes
        // on taking what it still sends.
        shutdown(c.fd, SHUT_WR);
        c.state = Connection::State::DRAINING;
        c.deadline = now + std::chrono::milliseconds(LINGER_MS);
        c.sslWantsWrite = false;
        watch(c);
        return;
    }
    c.state = Connection::State::READING;
    // Bytes left over belong to a request that has already begun, so it gets the head deadline
    // instead of the longer wait between requests.
    c.betweenRequests = c.in.empty();
    c.deadline = now + std::chrono::milliseconds(c.betweenRequests ? front.mLimits.idleTimeoutMs
                                                                   : front.mLimits.headTimeoutMs);
    // Called directly because bytes already in `in` cause no new epoll event. With an empty `in`
    // it just goes back to waiting for input.
    process(c);
}

void HttpFront::Loop::drain(Connection& c) {
    char buffer[16384];
    // Drops at most 16 times 16384 bytes, 256 KiB, in one call and then closes, so a client that
    // keeps sending cannot hold the loop.
    for (int i = 0; i < 16; ++i) {
        long n = readSome(c, buffer, sizeof buffer);
        if (n == -1) {
            watch(c);
            return;
        }
        if (n <= 0) break;
    }
    close(c.id);
}

// Reopens the listening socket after a pause and closes connections whose deadline has passed.
void HttpFront::Loop::sweep(Clock::time_point now) {
    if (acceptPaused && now >= acceptResume) {
        epoll_event listen{};
        listen.events = EPOLLIN;
        listen.data.u64 = LISTEN_ID;
        epoll_ctl(epoll, EPOLL_CTL_ADD, front.mListenFd, &listen);
        acceptPaused = false;
    }
    // Collected first, because close() erases from the map being walked.
    std::vector<uint64_t> late;
    for (const auto& [id, c] : connections) {
        // A connection in WORKING is left alone: its worker still uses the socket, so these
        // deadlines do not limit how long a handler runs.
        if (c->state != Connection::State::WORKING && now >= c->deadline) late.push_back(id);
    }
    for (uint64_t id : late) {
        auto it = connections.find(id);
        // Counts just requests cut off on the way. Ending an idle connection, one that has sent no
        // request yet, or one being drained is normal and not counted.
        if (it != connections.end() && it->second->state != Connection::State::DRAINING &&
            !it->second->betweenRequests) {
            ++front.mStats.timedOut;
        }
        close(id);
    }
}
