// The game's one way of talking to its server: a form POST whose reply is text, a JSON document or
// a file, plus the encoders and digests that go with it. Every callback runs on the main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/io/HttpClient.h"
#include "engine/io/Json.h"

namespace MyHttpHelpers {

// Form fields in the order they go on the wire.
using Params = std::vector<std::pair<std::string, std::string>>;
using TextCallback = std::function<void(int status, const std::string& body)>;
// `root` is null for an empty or unreadable body; it is valid only while the callback runs.
using JsonCallback = std::function<void(int status, engine::Json* root)>;
// `saved` tells whether the body reached the file; the status says whether it is the wanted one.
using SaveCallback = std::function<void(int status, bool saved)>;

// One request and its reply handling; the request keeps it alive until the reply is handled.
class MyHttpClient : public engine::Ref {
  public:
    static MyHttpClient* create();
    ~MyHttpClient() override;
    virtual bool init();

    std::vector<std::string> headers;
    TextCallback textCallback;
    JsonCallback jsonCallback;
    SaveCallback saveCallback;
    std::string savePath;

    void post(const std::string& url, const Params& params, TextCallback callback);
    void post(const std::string& url, const Params& params, JsonCallback callback);
    void post(const std::string& url, const Params& params, SaveCallback callback);

    // Reply handlers for text/JSON replies and for downloads.
    void responseCallback(const engine::HttpResponse& response);
    void responseCallbackSave(const engine::HttpResponse& response);

  protected:
    MyHttpClient() = default;

  private:
    void send(const std::string& url, const Params& params, bool save);
    std::string mUrl;
};

void post(const std::string& url, const std::vector<std::string>& headers, const Params& params,
          TextCallback callback);
void post(const std::string& url, const std::vector<std::string>& headers, const Params& params,
          JsonCallback callback);
// Removes `savePath` first, then writes the reply body there, whatever the status.
void download(const std::string& url, const std::vector<std::string>& headers, const Params& params,
              const std::string& savePath, SaveCallback callback);

// key=value pairs joined by "&"; keys go as they are, values percent-encoded.
std::string createPostBody(const Params& params);

// The time-outs every request is sent with: 10 s to connect, 20 s of silence while reading, 60 s
// for the whole exchange, each counted from when the request goes on the wire. Tests shorten them.
void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds read,
                 std::chrono::milliseconds deadline = std::chrono::milliseconds(60000));
void resetTimeouts();

// The largest reply body a request accepts: the setting "http.maxReplyBytes" (1 MiB by default)
// for text and JSON replies, "http.maxDownloadBytes" (8 MiB) for downloads. A bad setting is
// logged and the default used.
size_t maxReplyBytes(bool download);

}  // namespace MyHttpHelpers

namespace MyHelpers {

void postRequest(const std::string& url, const std::vector<std::string>& headers,
                 const MyHttpHelpers::Params& params, MyHttpHelpers::TextCallback callback);
void postRequest(const std::string& url, const std::vector<std::string>& headers,
                 const MyHttpHelpers::Params& params, MyHttpHelpers::JsonCallback callback);
void download(const std::string& url, const std::vector<std::string>& headers,
              const MyHttpHelpers::Params& params, const std::string& savePath,
              MyHttpHelpers::SaveCallback callback);

// Letters, digits and "-._~" unchanged; every other byte as "%" and two lower-case hex digits.
std::string urlEncode(const std::string& text);
// MD5 of the bytes of `text` as 32 lower-case hex digits.
std::string createMD5(const std::string& text);
// Bytes as lower-case hex, high nibble first.
std::string bin2String(const unsigned char* bytes, size_t length);
// The first direct child of `node` named `name` that is a number, or a string starting with a
// decimal integer; `fallback` when there is none.
int Json_getInt(const engine::Json* node, const std::string& name, int fallback);
// Decompresses the gzip file `source` into `destination`; false on any failure.
bool ungzipFile(const std::string& source, const std::string& destination);

}  // namespace MyHelpers
