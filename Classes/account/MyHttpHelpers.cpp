// Form POSTs to the game server and the string helpers that go with them.
#include "Classes/account/MyHttpHelpers.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "Classes/shell/Constant.h"
#include "Classes/shell/GameSettings.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"

namespace MyHttpHelpers {

namespace {
// Sends form fields as a POST and hands the reply to one callback as text, JSON or a saved file.
// The free functions create a MyHttpClient per request, set its headers and path, then call post,
// which stores the callback and goes through send. send copies the current time-outs and size
// limit into the request and captures a reference to the client, which lasts until the reply
// handler has run. The MyHelpers functions forward to these, or encode bytes, compute digests,
// read integers from JSON and unpack gzip files.
constexpr std::chrono::milliseconds DEFAULT_CONNECT_TIMEOUT{10000};
constexpr std::chrono::milliseconds DEFAULT_READ_TIMEOUT{20000};
constexpr std::chrono::milliseconds DEFAULT_DEADLINE{60000};
constexpr size_t DEFAULT_MAX_REPLY_BYTES = size_t{1} << 20;
constexpr size_t DEFAULT_MAX_DOWNLOAD_BYTES = size_t{8} << 20;
// Whatever a setting says, no reply is allowed to take more memory than this.
constexpr unsigned long long LARGEST_REPLY_LIMIT = 256ull << 20;

// Shared by all clients and read in send, so a change affects requests sent afterwards, not those
// already under way.
std::chrono::milliseconds sConnectTimeout = DEFAULT_CONNECT_TIMEOUT;
std::chrono::milliseconds sReadTimeout = DEFAULT_READ_TIMEOUT;
std::chrono::milliseconds sDeadline = DEFAULT_DEADLINE;

size_t byteSetting(const char* key, size_t fallback) {
    const std::string text = GameSettings::get(key, "");
    if (text.empty()) return fallback;
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // strtoull alone would skip leading blanks and accept a sign, turning "-1" into a huge number,
    // so the first character must be a digit. The test on end rejects "10k", and errno catches
    // numbers too large for the type. "1048576" passes all of these.
    if (text[0] < '0' || text[0] > '9' || *end != '\0' || errno != 0 || value == 0 ||
        value > LARGEST_REPLY_LIMIT) {
        engine::logError("setting \"%s\": \"%s\" is not a byte count from 1 to %llu; using %zu",
                         key, text.c_str(), LARGEST_REPLY_LIMIT, fallback);
        return fallback;
    }
    return static_cast<size_t>(value);
}
}  // namespace

void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read,
                 std::chrono::milliseconds deadline) {
    sConnectTimeout = connect;
    sReadTimeout = read;
    sDeadline = deadline;
}

void resetTimeouts() {
    setTimeouts(DEFAULT_CONNECT_TIMEOUT, DEFAULT_READ_TIMEOUT, DEFAULT_DEADLINE);
}

// The setting is looked up on each call, so a new value applies from the next request without a
// restart.
size_t maxReplyBytes(bool download) {
    return download ? byteSetting("http.maxDownloadBytes", DEFAULT_MAX_DOWNLOAD_BYTES)
                    : byteSetting("http.maxReplyBytes", DEFAULT_MAX_REPLY_BYTES);
}

MyHttpClient* MyHttpClient::create() {
    engine::RefPtr<MyHttpClient> client = engine::RefPtr<MyHttpClient>::adopt(new MyHttpClient());
    if (!client->init()) return nullptr;
    // The RefPtr gives up its reference on return. This extra one is handed to the autorelease
    // pool, so the caller gets a live object that it does not own and must retain to keep.
    client->retain();
    client->autorelease();
    return client.get();
}

MyHttpClient::~MyHttpClient() = default;

bool MyHttpClient::init() {
    return true;
}

void MyHttpClient::post(const std::string& url, const Params& params, TextCallback callback) {
    engine::log(engine::LogLevel::DEBUG, "MyHttpHelpers::MyHttpClient::post " + url);
    textCallback = std::move(callback);
    send(url, params, false);
}

void MyHttpClient::post(const std::string& url, const Params& params, JsonCallback callback) {
    jsonCallback = std::move(callback);
    send(url, params, false);
}

void MyHttpClient::post(const std::string& url, const Params& params, SaveCallback callback) {
    saveCallback = std::move(callback);
    send(url, params, true);
}

// Headers and time-outs are copied into the request here, so they must be set before post is
// called. `save` picks both the size limit and the reply handler, which keeps the two in step.
void MyHttpClient::send(const std::string& url, const Params& params, bool save) {
    mUrl = url;
    engine::HttpRequest request;
    request.url = url;
    request.body = createPostBody(params);
    request.headers = headers;
    request.connectTimeout = sConnectTimeout;
    request.readTimeout = sReadTimeout;
    request.deadline = sDeadline;
    request.maxReplyBytes = maxReplyBytes(save);
    // The request holds the client until its reply has been handled.
    engine::RefPtr<MyHttpClient> self(this);
    request.callback = [self, save](const engine::HttpResponse& response) {
        if (save) {
            self->responseCallbackSave(response);
        } else {
            self->responseCallback(response);
        }
    };
    engine::HttpClient::getInstance().send(std::move(request));
}

// A transport error is logged, but the callback still runs, so a caller waiting for an answer gets
// one and has to judge it by the status. If both callbacks are set, the text one wins and the body
// is not parsed.
void MyHttpClient::responseCallback(const engine::HttpResponse& response) {
    if (!response.error.empty()) {
        engine::logError("%s: no reply (%s)", mUrl.c_str(), response.error.c_str());
    }
    if (textCallback) {
        textCallback(response.status, response.body);
    } else if (jsonCallback) {
        std::unique_ptr<engine::Json> root = engine::Json::parse(response.body, mUrl);
        jsonCallback(response.status, root.get());
    }
}

void MyHttpClient::responseCallbackSave(const engine::HttpResponse& response) {
    if (!response.error.empty()) {
        engine::logError("%s: no reply (%s)", mUrl.c_str(), response.error.c_str());
    }
    bool saved = false;
    if (std::FILE* file = std::fopen(savePath.c_str(), "wb")) {
        size_t written = std::fwrite(response.body.data(), 1, response.body.size(), file);
        // fclose writes out what is still buffered, so a full disk may show up only here. It runs
        // before the sizes are compared, so the file is closed after a short write as well.
        bool closed = std::fclose(file) == 0;
        saved = written == response.body.size() && closed;
    }
    // A file that could not be written is reported as not saved, so that nobody reads a stale or
    // missing file as the reply.
    if (!saved) engine::logError("%s: could not write the download", savePath.c_str());
    if (saveCallback) saveCallback(response.status, saved);
}

void post(const std::string& url, const std::vector<std::string>& headers, const Params& params,
          TextCallback callback) {
    // The local pointer owns nothing: until send captures its own reference, the autorelease pool
    // is what keeps the client alive.
    MyHttpClient* client = MyHttpClient::create();
    client->headers = headers;
    client->post(url, params, std::move(callback));
}

void post(const std::string& url, const std::vector<std::string>& headers, const Params& params,
          JsonCallback callback) {
    MyHttpClient* client = MyHttpClient::create();
    client->headers = headers;
    client->post(url, params, std::move(callback));
}

void download(const std::string& url, const std::vector<std::string>& headers, const Params& params,
              const std::string& savePath, SaveCallback callback) {
    // Removing the old file before the request starts means that, while the reply is pending, an
    // earlier download cannot be taken for the new one.
    std::remove(savePath.c_str());
    MyHttpClient* client = MyHttpClient::create();
    client->headers = headers;
    client->savePath = savePath;
    client->post(url, params, std::move(callback));
}

// The fields reg=1 and score=50 give "reg=1&score=50". A value "a&b" becomes "a%26b", so it cannot
// be mistaken for a separator; keys get no such treatment and must already be plain. An empty list
// gives an empty body.
std::string createPostBody(const Params& params) {
    std::string body;
    bool first = true;
    for (const auto& [key, value] : params) {
        if (!first) body += '&';
        first = false;
        body += key;
        body += '=';
        body += MyHelpers::urlEncode(value);
    }
    return body;
}

}  // namespace MyHttpHelpers

namespace MyHelpers {

void postRequest(const std::string& url, const std::vector<std::string>& headers,
                 const MyHttpHelpers::Params& params, MyHttpHelpers::TextCallback callback) {
    MyHttpHelpers::post(url, headers, params, std::move(callback));
}

void postRequest(const std::string& url, const std::vector<std::string>& headers,
                 const MyHttpHelpers::Params& params, MyHttpHelpers::JsonCallback callback) {
    MyHttpHelpers::post(url, headers, params, std::move(callback));
}

void download(const std::string& url, const std::vector<std::string>& headers,
              const MyHttpHelpers::Params& params, const std::string& savePath,
              MyHttpHelpers::SaveCallback callback) {
    MyHttpHelpers::download(url, headers, params, savePath, std::move(callback));
}

std::string urlEncode(const std::string& text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes are taken as unsigned because a negative char would index outside HEX. "/" is 0x2f
    // and becomes "%2f"; a space becomes "%20", not "+". Text in UTF-8 is encoded byte by byte.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
    }
    return out;
}

std::string bin2String(const unsigned char* bytes, size_t length) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 0x0f];
    }
    return out;
}

std::string createMD5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A failed digest returns an empty string, which callers can tell from a real result because
    // that has 32 digits.
    if (!EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr)) {
        engine::logError("createMD5: the digest could not be computed");
        return {};
    }
    return bin2String(digest, length);
}

// Children with the right name but an unusable value are passed over, so a later child of the same
// name can still supply the number.
int Json_getInt(const engine::Json* node, const std::string& name, int fallback) {
    if (!node) return fallback;
    for (const engine::Json& child : node->children()) {
        if (child.name() != name) continue;
        if (child.isNumber()) return child.valueInt();
        if (child.isString()) {
            // Like "%d": optional blanks and sign, then at least one digit; the rest is ignored.
            const char* text = child.valueString().c_str();
            const char* p = text;
            while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
            if (*p == '+' || *p == '-') ++p;
            // strtol returns 0 for text without digits, which would look like a real zero; this
            // test keeps such text from counting as a value.
            if (*p < '0' || *p > '9') continue;
            errno = 0;
            long value = std::strtol(text, nullptr, 10);
            // Where long is wider than int, a plain cast would change the value, so it is clamped:
            // "3000000000" gives INT_MAX.
            if (value > INT_MAX) return INT_MAX;
            if (value < INT_MIN) return INT_MIN;
            return static_cast<int>(value);
        }
    }
    return fallback;
}

// Copies the unpacked data in blocks of BUFFER_SIZE, with ok carrying the first failure to the
// common clean-up at the end. The destination is emptied on opening and is not removed on failure,
// so after false it may hold partial output.
bool ungzipFile(const std::string& source, const std::string& destination) {
    constexpr size_t BUFFER_SIZE = 0x40000;
    gzFile in = gzopen(source.c_str(), "rb");
    if (!in) {
        engine::logError("%s: cannot open as gzip", source.c_str());
        return false;
    }
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (!out) {
        gzclose(in);
        engine::logError("%s: cannot open for writing", destination.c_str());
        return false;
    }
    // A failed allocation gives null instead of throwing, so both files still reach their closing
    // calls below.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[BUFFER_SIZE]);
    bool ok = buffer != nullptr;
    while (ok) {
        int n = gzread(in, buffer.get(), static_cast<unsigned>(BUFFER_SIZE));
        if (n < 0) {
            int code = 0;
            engine::logError("%s: %s", source.c_str(), gzerror(in, &code));
            ok = false;
            break;
        }
        if (n > 0 &&
            std::fwrite(buffer.get(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            break;
        }
        // A block that is not full marks the end. 600000 bytes arrive as 262144, 262144 and 75712;
        // exactly 524288 bytes need a third read that returns 0 and writes nothing.
        if (static_cast<size_t>(n) < BUFFER_SIZE) break;
    }
    if (ok) {
        // A stream cut short reads as a short final block; zlib remembers why.
        int code = Z_OK;
        const char* message = gzerror(in, &code);
        if (code != Z_OK && code != Z_STREAM_END) {
            engine::logError("%s: %s", source.c_str(), message);
            ok = false;
        }
    }
    // Both closes run before the results are combined; put directly into the && chain, an earlier
    // failure would skip them and leak the handles. Their results count because closing can reveal
    // a truncated stream or a failed final write.
    bool inClosed = gzclose(in) == Z_OK;
    bool outClosed = std::fclose(out) == 0;
    return ok && inClosed && outClosed;
}

}  // namespace MyHelpers
