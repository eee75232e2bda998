// The worker behind HttpClient: one thread drives every transfer through a curl multi handle, and
// each finished transfer's callback is posted back to the main thread.
#include "engine/io/HttpClient.h"

#include <curl/curl.h>

#include <deque>
#include <map>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

using SteadyClock = std::chrono::steady_clock;

// One request on its way. Everything in it is touched by the worker only, between send() and
// the moment its callback is posted; the callback itself is moved out whole, so nothing that it
// captures is copied or destroyed off the main thread.
struct HttpClient::Transfer {
    HttpRequest request;
    Poster poster;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SteadyClock::time_point lastActivity;
    curl_off_t lastBytes = 0;

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;     // guarded by mutex
    bool stopping = false;                              // guarded by mutex
    std::map<CURL*, std::unique_ptr<Transfer>> active;  // worker thread only
    HttpClient* owner = nullptr;

    explicit Worker(HttpClient* client) : owner(client) {
        multi = curl_multi_init();
        // A burst of requests shares a few connections instead of opening one each, which is
        // kinder to the server and to a phone's radio.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 8L);
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        // Transfers still under way are dropped here, on the thread that destroys the client.
        for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi, easy);
        active.clear();
        incoming.clear();
        curl_multi_cleanup(multi);
    }

    void submit(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    static size_t onData(char* data, size_t size, size_t count, void* user) {
        auto* transfer = static_cast<Transfer*>(user);
        transfer->response.body.append(data, size * count);
        transfer->lastActivity = SteadyClock::now();
        return size * count;
    }

    static int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t,
                          curl_off_t uploaded) {
        auto* transfer = static_cast<Transfer*>(user);
        if (downloaded + uploaded != transfer->lastBytes) {
            transfer->lastBytes = downloaded + uploaded;
            transfer->lastActivity = SteadyClock::now();
        }
        return 0;
    }

    void start(std::unique_ptr<Transfer> transfer) {
        CURL* easy = curl_easy_init();
        Transfer* t = transfer.get();
        t->easy = easy;
        if (!easy) {
            t->response.error = "could not create a transfer";
            finish(std::move(transfer));
            return;
        }
        for (const std::string& line : t->request.headers) {
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        // Small form bodies gain nothing from a 100-continue round trip.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(t->request.body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Worker::onData);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Worker::onProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(t->request.connectTimeout.count()));
        // The local server is never reached through a proxy set for the outside world.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
        t->lastActivity = SteadyClock::now();
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            t->response.error = "could not start the transfer";
            finish(std::move(transfer));
            return;
        }
        active.emplace(easy, std::move(transfer));
    }

    // Hands the callback on. A transfer that did not complete reports no status, even when a
    // status line had arrived before it was cut off, so a partial body never passes for a reply.
    void finish(std::unique_ptr<Transfer> transfer) {
        if (!transfer->response.error.empty()) transfer->response.status = 0;
        auto fn = [callback = std::move(transfer->request.callback),
                   response = std::move(transfer->response)]() {
            if (callback) callback(response);
        };
        Poster poster = std::move(transfer->poster);
        transfer.reset();
        poster(std::move(fn));
        owner->mPending.fetch_sub(1);
    }

    void complete(CURL* easy, CURLcode result) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            transfer->response.status = static_cast<int>(status);
        } else {
            transfer->response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
            transfer->response.error =
                transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
        }
        finish(std::move(transfer));
    }

    void expireSilentTransfers() {
        SteadyClock::time_point now = SteadyClock::now();
        std::vector<CURL*> expired;
        for (auto& [easy, transfer] : active) {
            if (now - transfer->lastActivity >= transfer->request.readTimeout) {
                expired.push_back(easy);
            }
        }
        for (CURL* easy : expired) {
            auto it = active.find(easy);
            std::unique_ptr<Transfer> transfer = std::move(it->second);
            active.erase(it);
            curl_multi_remove_handle(multi, easy);
            transfer->response.timedOut = true;
            transfer->response.error =
                "no data for " + std::to_string(transfer->request.readTimeout.count()) + " ms";
            finish(std::move(transfer));
        }
    }

    void run() {
        for (;;) {
            std::deque<std::unique_ptr<Transfer>> fresh;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping) return;
                fresh.swap(incoming);
            }
            for (auto& transfer : fresh) start(std::move(transfer));

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE)
                    complete(message->easy_handle, message->data.result);
            }
            expireSilentTransfers();
            // Short waits while transfers are under way keep the silence check prompt; otherwise
            // only a new request (or the stop) wakes the thread.
            int waitMs = active.empty() ? 1000 : 20;
            curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
        }
    }
};

namespace {
std::unique_ptr<HttpClient>& instanceSlot() {
    static std::unique_ptr<HttpClient> instance;
    return instance;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
}  // namespace

HttpClient& HttpClient::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<HttpClient>();
    return *slot;
}

void HttpClient::destroyInstance() {
    instanceSlot().reset();
}

HttpClient::HttpClient() {
    static CurlGlobal global;
    mWorker = std::make_unique<Worker>(this);
}

HttpClient::~HttpClient() {
    mWorker.reset();
}

void HttpClient::setPoster(Poster poster) {
    mHasPoster = true;
    mPoster = std::move(poster);
}

void HttpClient::useInternalQueue() {
    setPoster(nullptr);
}

HttpClient::Poster HttpClient::currentPoster() {
    Poster poster = mPoster;
    if (!mHasPoster) {
        // The director keeps its scheduler for the life of the process (reset() only clears
        // it), so the worker may post to it at any time.
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        poster = [scheduler](std::function<void()> fn) {
            scheduler->performFunctionInMainThread(std::move(fn));
        };
    }
    if (!poster) {
        poster = [this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            mQueue.push_back(std::move(fn));
        };
    }
    return poster;
}

void HttpClient::send(HttpRequest request) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->poster = currentPoster();
    mPending.fetch_add(1);
    mWorker->submit(std::move(transfer));
}

size_t HttpClient::dispatchResponses() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        ready.swap(mQueue);
    }
    for (auto& fn : ready) fn();
    return ready.size();
}

size_t HttpClient::pendingCount() const {
    return mPending.load();
}

}  // namespace engine
