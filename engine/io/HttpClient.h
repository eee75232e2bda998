// Asynchronous HTTP POST for the game: transfers run on one worker thread (libcurl's multi
// interface) and every reply is handed back to the main thread, where its callback runs.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

// What came back for one request.
struct HttpResponse {
    // The HTTP status of a complete response; 0 when none came (refused, time-out, cut off).
    int status = 0;
    // The body byte for byte (whatever arrived, even for failures).
    std::string body;
    // Why the transfer failed, for logs; empty when it completed.
    std::string error;
    bool timedOut = false;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

struct HttpRequest {
    std::string url;
    // Sent as is with Content-Type application/x-www-form-urlencoded unless a header says
    // otherwise.
    std::string body;
    // Extra header lines, "Name: value".
    std::vector<std::string> headers;
    std::chrono::milliseconds connectTimeout{10000};
    // Longest silence allowed once the request is under way: no byte received or sent for this
    // long ends the transfer.
    std::chrono::milliseconds readTimeout{20000};
    // Runs on the main thread, exactly once.
    HttpCallback callback;
};

class HttpClient {
  public:
    // Hands a finished reply's callback to the main thread.
    using Poster = std::function<void(std::function<void()>)>;

    // The shared client, started on first use (main thread).
    static HttpClient& getInstance();
    // Stops the worker; transfers under way are dropped without callbacks (end of process,
    // tests).
    static void destroyInstance();

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the transfer; returns at once. Main thread.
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

  private:
    struct Transfer;
    struct Worker;

    Poster currentPoster();

    std::atomic<size_t> mPending{0};
    std::unique_ptr<Worker> mWorker;
    bool mHasPoster = false;
    Poster mPoster;

    mutable std::mutex mQueueMutex;
    std::vector<std::function<void()>> mQueue;
};

}  // namespace engine
