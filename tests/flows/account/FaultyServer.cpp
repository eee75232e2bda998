// The faulty server: cpp-httplib on a free loopback port, on a thread of its own.
#include "tests/flows/account/FaultyServer.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace accountflow {

// State shared by the owner's thread and the server's handler threads: handlers count faults while
// the owner reads them, and a silent handler sleeps on `released` until the destructor sets
// `stopping`.
struct FaultyServer::Impl {
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::atomic<int> faults{0};
    std::mutex mutex;
    std::condition_variable released;
    bool stopping = false;
};

// The pattern matches every path and the empty `passTo` leaves out the forwarding handler.
FaultyServer::FaultyServer(int status, std::string body, bool silent)
    : FaultyServer(status, std::move(body), silent, ".*", "") {}

FaultyServer::FaultyServer(int status, std::string body, bool silent, std::string faultyPaths,
                           std::string passTo)
    : mImpl(std::make_unique<Impl>()) {
    Impl* impl = mImpl.get();
    impl->server.Post(
        faultyPaths, [impl, status, body, silent](const httplib::Request&, httplib::Response& res) {
            // Counted before any hold, so faults() already includes a call that is still waiting.
            ++impl->faults;
            if (silent) {
                std::unique_lock<std::mutex> lock(impl->mutex);
                impl->released.wait(lock, [impl] { return impl->stopping; });
            }
            res.status = status;
            res.set_content(body, "application/json");
        });
    // httplib tries handlers in the order they were registered, so this catch-all must come second
    // or it would take the faulty paths too.
    if (!passTo.empty()) {
        impl->server.Post(".*", [passTo](const httplib::Request& req, httplib::Response& res) {
            httplib::Client real(passTo);
            real.set_read_timeout(30, 0);
            const std::string type = req.get_header_value("Content-Type");
            if (auto reply = real.Post(req.path.c_str(), req.body, type.c_str())) {
                res.status = reply->status;
                res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
            } else {
                res.status = 502;
            }
        });
    }
    // One reply per connection, so stopping never waits for an idle keep-alive.
    impl->server.set_keep_alive_max_count(1);
    // Bound before the thread starts, so url() has its port as soon as the constructor returns.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
}

FaultyServer::~FaultyServer() {
    {
        // Set under the mutex, or a handler between its check and its sleep could miss the
        // wake-up.
        std::lock_guard<std::mutex> lock(mImpl->mutex);
        mImpl->stopping = true;
    }
    // Held handlers must be released before the join, since the listening thread ends only after
    // its handlers have returned.
    mImpl->released.notify_all();
    mImpl->server.stop();
    mImpl->thread.join();
}

std::string FaultyServer::url() const {
    return "http://127.0.0.1:" + std::to_string(mImpl->port);
}

int FaultyServer::faults() const {
    return mImpl->faults.load();
}

}  // namespace accountflow
