// The reference server's HTTP/1.1 front: one event thread accepts connections and reads every
// request whole, under deadlines and size limits, and only a complete request reaches the fixed
// pool of workers; slow, idle or keep-alive clients therefore never hold a worker. Optional TLS.
//
// Handlers see cpp-httplib's Request and Response records, and the route table keeps that
// library's spelling (Get, Post, set_logger...), so the server's routes read as they always did.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

class HttpFront {
  public:
    struct Limits {
        // Worker threads running handlers; 0 takes one per CPU it may use.
        int workers = 0;
        // Open connections in all, and per client address (0: no bound per address; behind a
        // load balancer every connection comes from its address).
        int maxConnections = 10000;
        int maxPerAddress = 256;
        // A request's head must be complete this long after its first byte (or after the
        // connection was accepted), its body this long after the head.
        int headTimeoutMs = 10000;
        int bodyTimeoutMs = 10000;
        // A kept-alive connection with no request under way is closed after this.
        int idleTimeoutMs = 15000;
        // A reply must be taken by the client within this.
        int writeTimeoutMs = 10000;
        size_t maxHeadBytes = 16 * 1024;
        size_t maxBodyBytes = 80 * 1024;
    };

    // Counters for the operator and the tests.
    struct Stats {
        std::atomic<uint64_t> accepted{0};
        std::atomic<uint64_t> refused{0};   // over a connection bound
        std::atomic<uint64_t> timedOut{0};  // closed at a deadline
        std::atomic<uint64_t> requests{0};
        std::atomic<int> open{0};
    };

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using Logger = std::function<void(const httplib::Request&, const httplib::Response&)>;
    using ErrorHandler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using ExceptionHandler =
        std::function<void(const httplib::Request&, httplib::Response&, std::exception_ptr)>;

    explicit HttpFront(Limits limits);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Routes, tried in the order given; the pattern must match the whole decoded path.
    void Get(const std::string& pattern, Handler handler);
    void Post(const std::string& pattern, Handler handler);
    // Called for every reply with a status of 400 or more, before it is sent.
    void set_error_handler(ErrorHandler handler) { mErrorHandler = std::move(handler); }
    // Called when a handler throws; the reply it leaves is sent.
    void set_exception_handler(ExceptionHandler handler) { mExceptionHandler = std::move(handler); }
    // Called once per request after its reply is made (on the worker).
    void set_logger(Logger logger) { mLogger = std::move(logger); }

    // Serves https with this certificate chain and private key (PEM files); false with `error`.
    bool setTls(const std::string& certificateFile, const std::string& keyFile, std::string& error);
    bool tls() const { return mTls != nullptr; }

    // Binds host:port (0 picks a free port); returns the port, or -1 with `error`.
    int bind(const std::string& host, int port, std::string& error);
    // Runs the event thread and the workers until stop(); false when the loop failed.
    bool serve();
    // Thread-safe; serve() returns soon after.
    void stop();

    const Stats& stats() const { return mStats; }

  private:
    struct Route {
        std::string method;
        std::string literalPrefix;  // the pattern up to its first special character
        std::regex pattern;
        Handler handler;
    };
    struct Connection;
    struct Job;
    struct Loop;

    void addRoute(const char* method, const std::string& pattern, Handler handler);
    // Runs a complete request through the routes and returns the reply's bytes.
    std::string handle(httplib::Request& req, bool keepAlive);

    Limits mLimits;
    std::vector<Route> mRoutes;
    ErrorHandler mErrorHandler;
    ExceptionHandler mExceptionHandler;
    Logger mLogger;
    void* mTls = nullptr;  // SSL_CTX
    int mListenFd = -1;
    int mWakeFd = -1;
    std::atomic<bool> mStopping{false};
    std::unique_ptr<Loop> mLoop;
    Stats mStats;
};
