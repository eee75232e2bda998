// The worker behind HttpClient: one thread drives every transfer through a curl multi handle, and
// each finished transfer's response is posted back to the main thread, where its callback runs.
#include "engine/io/HttpClient.h"

#include <curl/curl.h>

#include <deque>
#include <map>
#include <thread>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"

namespace engine {

using SteadyClock = std::chrono::steady_clock;

namespace {

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
    std::string out(text);
    curl_free(text);
    return out;
}

}  // namespace

// One request on its way. Everything in it is touched by the worker only, between send() and
// the moment its response is posted. It holds no callback: those stay on the main thread.
struct HttpClient::Transfer {
    uint64_t id = 0;
    HttpRequest request;
    std::string hostKey;
    bool https = false;
    Poster poster;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    SteadyClock::time_point lastActivity;
    curl_off_t lastBytes = 0;
    bool tooLarge = false;

    ~Transfer() {
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
    }
};

struct HttpClient::Worker {
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::deque<std::unique_ptr<Transfer>> incoming;  // guarded by mutex
    bool stopping = false;                           // guarded by mutex
    // Worker thread only from here on.
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    // Requests waiting for a free connection to their host, in the order they were sent. None of
    // their time limits runs while they wait.
    std::map<std::string, std::deque<std::unique_ptr<Transfer>>> waiting;
    std::map<std::string, int> activePerHost;
    HttpClient* owner = nullptr;

    explicit Worker(HttpClient* client) : owner(client) {
        multi = curl_multi_init();
        // A burst of requests shares a few connections instead of opening one each, which is
        // kinder to the server and to a phone's radio. The worker keeps the rest waiting itself
        // so that their clocks do not run; this is only the backstop.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                          static_cast<long>(MAX_CONNECTIONS_PER_HOST));
        thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        // Transfers still under way are dropped here; their callbacks stay in the table and go
        // with it, on the main thread.
        for (auto& [easy, transfer] : active) curl_multi_remove_handle(multi, easy);
        active.clear();
        waiting.clear();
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
        const size_t bytes = size * count;
        transfer->lastActivity = SteadyClock::now();
        if (bytes > transfer->request.maxReplyBytes - transfer->response.body.size()) {
            // Over the limit: let go of what came so far and stop the transfer (a short count
            // makes curl fail it with a write error).
            transfer->tooLarge = true;
            std::string().swap(transfer->response.body);
            return 0;
        }
        transfer->response.body.append(data, bytes);
        return bytes;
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

    // Puts a request on the wire now, or has it wait for a connection to its host.
    void admit(std::unique_ptr<Transfer> transfer) {
        int& running = activePerHost[transfer->hostKey];
        if (running >= MAX_CONNECTIONS_PER_HOST) {
            waiting[transfer->hostKey].push_back(std::move(transfer));
            return;
        }
        ++running;
        start(std::move(transfer));
    }

    // A request of `hostKey` left the wire: the next one waiting for that host takes its place.
    void release(const std::string& hostKey) {
        auto count = activePerHost.find(hostKey);
        if (count != activePerHost.end() && --count->second <= 0) activePerHost.erase(count);
        auto queue = waiting.find(hostKey);
        if (queue == waiting.end()) return;
        std::unique_ptr<Transfer> next = std::move(queue->second.front());
        queue->second.pop_front();
        if (queue->second.empty()) waiting.erase(queue);
        admit(std::move(next));
    }

    void start(std::unique_ptr<Transfer> transfer) {
        CURL* easy = curl_easy_init();
        Transfer* t = transfer.get();
        t->easy = easy;
        if (!easy) {
            t->response.error = "could not create a transfer";
            finishOnWire(std::move(transfer));
            return;
        }
        for (const std::string& line : t->request.headers) {
            t->headers = curl_slist_append(t->headers, line.c_str());
        }
        // Small form bodies gain nothing from a 100-continue round trip.
        t->headers = curl_slist_append(t->headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // A redirect never leads off http and https, and never from https down to plain http.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, t->https ? "https" : "http,https");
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
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(t->request.deadline.count()));
        // A declared length over the limit is refused before any of the body is read.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(t->request.maxReplyBytes));
        // The local server is never reached through a proxy set for the outside world.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t);
        t->lastActivity = SteadyClock::now();
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            t->response.error = "could not start the transfer";
            finishOnWire(std::move(transfer));
            return;
        }
        active.emplace(easy, std::move(transfer));
    }

    // Hands the response on. A transfer that did not complete reports no status, even when a
    // status line had arrived before it was cut off, so a partial body never passes for a reply.
    void finish(std::unique_ptr<Transfer> transfer) {
        if (!transfer->response.error.empty()) transfer->response.status = 0;
        std::function<void()> fn =
            delivery(owner->mCallbacks, transfer->id, std::move(transfer->response));
        Poster poster = std::move(transfer->poster);
        transfer.reset();
        poster(std::move(fn));
        owner->mPending.fetch_sub(1);
    }

    void finishOnWire(std::unique_ptr<Transfer> transfer) {
        std::string hostKey = transfer->hostKey;
        finish(std::move(transfer));
        release(hostKey);
    }

    void complete(CURL* easy, CURLcode result) {
        auto it = active.find(easy);
        if (it == active.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        active.erase(it);
        curl_multi_remove_handle(multi, easy);
        HttpResponse& response = transfer->response;
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
        } else if (transfer->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            std::string().swap(response.body);
            response.error = "reply larger than " +
                             std::to_string(transfer->request.maxReplyBytes) + " bytes, dropped";
        } else {
            response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
            response.error =
                transfer->errorBuffer[0] ? transfer->errorBuffer : curl_easy_strerror(result);
        }
        finishOnWire(std::move(transfer));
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
            finishOnWire(std::move(transfer));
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
            for (auto& transfer : fresh) admit(std::move(transfer));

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

size_t HttpClient::sharedPendingCount() {
    const auto& slot = instanceSlot();
    return slot ? slot->pendingCount() : 0;
}

HttpClient::HttpClient() {
    static CurlGlobal global;
    mWorker = std::make_unique<Worker>(this);
}

HttpClient::~HttpClient() {
    // The worker is joined first, so the table's last owner is this thread or a posted reply,
    // both on the main thread; replies already posted still find their callbacks.
    mWorker.reset();
}

std::string HttpClient::hostKeyOf(const std::string& url) {
    CURLU* parsed = curl_url();
    if (!parsed) return {};
    std::string key;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        std::string scheme = lowerAscii(urlPart(parsed, CURLUPART_SCHEME));
        std::string host = urlPart(parsed, CURLUPART_HOST);
        std::string port = urlPart(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT);
        if ((scheme == "http" || scheme == "https") && !host.empty()) {
            key = scheme + "://" + lowerAscii(host) + ":" + port;
        }
    }
    curl_url_cleanup(parsed);
    return key;
}

std::function<void()> HttpClient::delivery(std::shared_ptr<CallbackTable> table, uint64_t id,
                                           HttpResponse response) {
    return [table = std::move(table), id, response = std::move(response)]() {
        auto it = table->find(id);
        if (it == table->end()) return;
        HttpCallback callback = std::move(it->second);
        table->erase(it);
        if (callback) callback(response);
    };
}

void HttpClient::setPoster(Poster poster) {
    mHasPoster = true;
    mPoster = std::move(poster);
}

void HttpClient::setTransport(Transport transport) {
    mTransport = std::move(transport);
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
    const uint64_t id = mNextId++;
    (*mCallbacks)[id] = std::move(request.callback);
    request.callback = nullptr;
    Poster poster = currentPoster();
    mPending.fetch_add(1);

    std::string hostKey = hostKeyOf(request.url);
    if (hostKey.empty()) {
        // Refused before anything goes out: no other scheme is ever read, and nothing blocks
        // the worker.
        HttpResponse response;
        response.error =
            "refused \"" + request.url.substr(0, 200) + "\": only http and https URLs are allowed";
        poster(delivery(mCallbacks, id, std::move(response)));
        mPending.fetch_sub(1);
        return;
    }
    if (mTransport) {
        HttpResponse response = mTransport(request);
        poster(delivery(mCallbacks, id, std::move(response)));
        mPending.fetch_sub(1);
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->id = id;
    transfer->https = hostKey.rfind("https:", 0) == 0;
    transfer->hostKey = std::move(hostKey);
    transfer->request = std::move(request);
    transfer->poster = std::move(poster);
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
