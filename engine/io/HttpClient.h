// Asynchronous HTTP POST for the game: transfers run on one worker thread (libcurl's multi
// interface) and every reply is handed back to the main thread, where its callback runs.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// What came back for one request.
struct HttpResponse {
    // The HTTP status of a complete response; 0 when none came (refused, time-out, cut off).
    int status = 0;
    // The body byte for byte (whatever arrived, even for failures, except a reply over its size
    // limit, which is dropped).
    std::string body;
    // Why the transfer failed, for logs; empty when it completed.
    std::string error;
    bool timedOut = false;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

struct HttpRequest {
    // http or https only (any case); every other scheme is refused at once, and redirects may
    // lead only to http or https (to https only from an https request).
    std::string url;
    // Sent as is with Content-Type application/x-www-form-urlencoded unless a header says
    // otherwise.
    std::string body;
    // Extra header lines, "Name: value".
    std::vector<std::string> headers;
    // Every time limit counts from the moment the request goes on the wire, never from when it
    // was queued behind other requests to the same host.
    std::chrono::milliseconds connectTimeout{10000};
    // Longest silence allowed once the request is under way: no byte received or sent for this
    // long ends the transfer.
    std::chrono::milliseconds readTimeout{20000};
    // The whole exchange (connect, send, every byte of the reply, redirects) ends by then, so a
    // server that drips a byte now and then cannot hold the request.
    std::chrono::milliseconds deadline{60000};
    // A reply body larger than this fails the request and is not kept.
    size_t maxReplyBytes = DEFAULT_MAX_REPLY_BYTES;
    // Runs on the main thread, exactly once; it is created, called and destroyed there only.
    HttpCallback callback;

    static constexpr size_t DEFAULT_MAX_REPLY_BYTES = size_t{1} << 20;
};

class HttpClient {
  public:
    // Hands a finished reply's callback to the main thread.
    using Poster = std::function<void(std::function<void()>)>;

    // Requests on the wire to one host (scheme, host and port) at a time; the rest wait, untimed.
    static constexpr int MAX_CONNECTIONS_PER_HOST = 8;

    // The shared client, started on first use (main thread).
    static HttpClient& getInstance();
    // Stops the worker; transfers under way are dropped without callbacks (end of process,
    // tests).
    static void destroyInstance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the transfer; returns at once. A URL that is not http or https fails at once (its
    // callback is posted before this returns). Main thread.
    void send(HttpRequest request);

    // Where replies go. By default they are queued to the director's scheduler, so they run in
    // the frame step; an empty poster keeps them in this client until dispatchResponses().
    // Applies to requests sent afterwards.
    void setPoster(Poster poster);
    void useInternalQueue();

    // Runs the callbacks of replies held in this client (see setPoster); returns how many ran.
    // Main thread.
    size_t dispatchResponses();

    // Requests sent whose callbacks have not been handed on yet.
    size_t pendingCount() const;
    // The same for the shared client; 0 when it has not been started (it is not started here).
    static size_t sharedPendingCount();

    // Answers every request sent afterwards with `transport(request)` instead of the network,
    // posted like a reply at once (tests and fuzzing of the reply handlers); an empty function
    // goes back to the network. Schemes other than http and https are still refused first.
    using Transport = std::function<HttpResponse(const HttpRequest&)>;
    void setTransport(Transport transport);

    // The scheme://host:port a URL's requests share connections under; empty when the URL is
    // not an absolute http or https URL.
    static std::string hostKeyOf(const std::string& url);

  private:
    struct Transfer;
    struct Worker;
    // The callbacks of requests not yet answered, by request id. Main thread only: the worker
    // sees ids and responses, never a callback.
    using CallbackTable = std::unordered_map<uint64_t, HttpCallback>;

    Poster currentPoster();
    // The main-thread step of a reply: takes the callback out of the table and runs it.
    static std::function<void()> delivery(std::shared_ptr<CallbackTable> table, uint64_t id,
                                          HttpResponse response);

    std::atomic<size_t> mPending{0};
    std::shared_ptr<CallbackTable> mCallbacks = std::make_shared<CallbackTable>();
    uint64_t mNextId = 1;
    std::unique_ptr<Worker> mWorker;
    bool mHasPoster = false;
    Poster mPoster;
    Transport mTransport;

    mutable std::mutex mQueueMutex;
    std::vector<std::function<void()>> mQueue;
};

}  // namespace engine
