// Desktop handlers of the host calls: one log line per call, links opened with xdg-open.
#include "host/desktop/DesktopHostServices.h"

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/host/JniRegistry.h"

#ifndef DP_APP_VERSION
// Answers on the desktop the calls the game would make to its Android Java helpers. One table
// pairs each Java class, method and signature with a behaviour; install registers the rows,
// uninstall removes them, and methods lists them. A registered call runs its behaviour, which
// returns a value and sets a note, and then both are logged in one line. Links, web views and
// notifications do real work, while most other rows only log or give a fixed answer. The version
// here is the fallback when the build defines none.
#define DP_APP_VERSION "0.0"
#endif

using engine::JniArgs;
using engine::JniRegistry;
using engine::JniValue;

namespace {
// Class paths use the slash form of JNI. Together with the method name and signature they are the
// key a handler is registered under, so they must match the caller's spelling exactly.
constexpr const char* OS = "jp/co/brivano/util/OSServiceHelpers";
constexpr const char* HELPERS = "jp/co/brivano/util/MyHelpers";
constexpr const char* SNS = "jp/co/brivano/util/SNSHelpers";
constexpr const char* AD = "jp/co/brivano/util/AdServiceHelpers";
constexpr const char* ANALYZE = "jp/co/brivano/util/AnalyzeServiceHelpers";
constexpr const char* GA = "jp/co/brivano/util/GoogleAnalyticsServiceHelpers";

// Atomic, so two threads cannot draw the same number. Both counters start at 1, so 0 is not handed
// out at the start.
std::atomic<int> sNextViewId{1};
std::atomic<int> sNextAdHandle{1};

// Guards the opener below, which may be set on one thread while a link is opened on another.
std::mutex& openerMutex() {
    static std::mutex m;
    return m;
}
DesktopHostServices::UrlOpener& opener() {
    static DesktopHostServices::UrlOpener o;
    return o;
}

// Shortens the path for the log: "jp/co/brivano/util/MyHelpers" gives "MyHelpers", and a name
// without a slash stays whole.
std::string shortClass(const std::string& classPath) {
    size_t slash = classPath.rfind('/');
    return slash == std::string::npos ? classPath : classPath.substr(slash + 1);
}

// Texts are quoted so that an empty one or one with spaces stays visible in the log; %g drops
// trailing zeros, so 2.50 reads 2.5. A value of no listed type, such as an empty one, becomes "-".
std::string describe(const JniValue& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&v)) return engine::formatString("%g", *f);
    if (const std::string* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
    return "-";
}

// "host: OSServiceHelpers.openURL("https://...") -> true (what was done)"
void logCall(const char* cls, const char* method, const JniArgs& args, const JniValue& result,
             const char* note) {
    std::string line = "host: " + shortClass(cls) + "." + method + "(";
    // The separator goes before every argument but the first, so a call without arguments logs as
    // "()".
    for (size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + describe(args[i]);
    line += ")";
    // An empty result stands for a void method, so no arrow is written.
    if (!std::holds_alternative<std::monostate>(result)) line += " -> " + describe(result);
    if (note != nullptr && *note != '\0') line += std::string(" (") + note + ")";
    engine::log(engine::LogLevel::INFO, line);
}

// A missing argument or one of another type reads as the empty text. That text is static, so the
// returned reference stays valid; otherwise it points into args and lasts only as long as they do.
const std::string& stringArg(const JniArgs& args, size_t i) {
    static const std::string empty;
    const std::string* s = i < args.size() ? std::get_if<std::string>(&args[i]) : nullptr;
    return s != nullptr ? *s : empty;
}

using Behaviour = std::function<JniValue(const JniArgs&, const char*& note)>;

// A handler that does nothing but log.
Behaviour logged(const char* note) {
    // The pointer is kept, not the text, so the note must outlive the handler; the table passes
    // string literals.
    return [note](const JniArgs&, const char*& out) {
        out = note;
        return JniValue();
    };
}

// Gives the same value at each call, whatever the arguments are; the closure holds its own copy.
Behaviour answer(JniValue value, const char* note) {
    return [value, note](const JniArgs&, const char*& out) {
        out = note;
        return value;
    };
}

// Hands out the counter's old value and then raises it: 1, then 2, then 3. The counter is held by
// reference, so rows given the same counter never share a number until it wraps, and the counter
// must outlive the handler, as a global does.
Behaviour newHandle(std::atomic<int>& counter, const char* note) {
    return [&counter, note](const JniArgs&, const char*& out) {
        out = note;
        return JniValue(counter.fetch_add(1));
    };
}

// A null behaviour marks the row that install treats apart, the game's own log call.
struct Entry {
    DesktopHostServices::Method method;
    Behaviour behaviour;
};

// Built on the first call and unchanged afterwards, so install and uninstall walk the same rows.
// The signature is part of the key: savePreference appears twice, once for a text value and once
// for a boolean.
const std::vector<Entry>& entries() {
    static const std::vector<Entry> table = {
        {{OS, "openURL", "(Ljava/lang/String;)Z"},
         [](const JniArgs& args, const char*& note) {
             const std::string& url = stringArg(args, 0);
             // Checked before either opener is chosen, so an opener set from outside also gets
             // only links that pass.
             if (!DesktopHostServices::isOpenableUrl(url)) {
                 note = "not a web or mail link: not opened";
                 return JniValue(false);
             }
             DesktopHostServices::UrlOpener open;
             {
                 std::lock_guard<std::mutex> lock(openerMutex());
                 // Copied under the lock and called after it is released, so a slow opener does
                 // not block setUrlOpener, and one that calls setUrlOpener itself does not
                 // deadlock.
                 open = opener();
             }
             bool opened = open ? open(url) : DesktopHostServices::openWithXdgOpen(url);
             note = opened ? "opened" : "not opened (no display or no xdg-open)";
             return JniValue(opened);
         }},
        {{OS, "createWebView", "(Ljava/lang/String;IIIIZZ)I"},
         [](const JniArgs& args, const char*& note) {
             auto number = [&](size_t i) {
                 // A missing or wrongly typed number reads as 0, so a short argument list does not
                 // read out of range.
                 const int* n = i < args.size() ? std::get_if<int>(&args[i]) : nullptr;
                 return n ? *n : 0;
             };
             // The page as wide as the design, as a phone's density makes it.
             engine::Director* director = engine::Director::getInstance();
             const float design = director->getDesignResolutionSize().width;
             // Frame pixels per design unit: a frame 960 wide over a design 320 wide gives 3. A
             // design width of zero would divide by zero, so the zoom is then 1.
             const float zoom = design > 0 ? director->getFrameSize().width / design : 1;
             const int id =
                 DesktopHostServices::openWebView(sNextViewId.fetch_add(1), stringArg(args, 0),
                                                  number(1), number(2), number(3), number(4), zoom);
             const auto view = DesktopHostServices::findWebView(id);
             // The note is a bare pointer that is read after this handler has returned, so its
             // text must outlive the call. One string per thread does that without a lock, until
             // the next web view is created on the same thread.
             static thread_local std::string text;
             text = view && view->real
                        ? "WebKitGTK"
                        : "stand-in (" + DesktopHostServices::webViewStandInReason() +
                              "): links still go to the game";
             note = text.c_str();
             return JniValue(id);
         }},
        {{OS, "removeFromSuperview", "(I)V"},
         [](const JniArgs& args, const char*& note) {
             // Without an integer id nothing is closed, but the call is still logged.
             const int* id = args.empty() ? nullptr : std::get_if<int>(&args[0]);
             if (id != nullptr) DesktopHostServices::closeWebView(*id);
             note = "";
             return JniValue();
         }},
        {{OS, "startLeaderBoardActivity", "(Ljava/lang/String;)V"}, logged("no ranking screen")},
        {{OS, "postToGoogleLeaderBoard", "(Ljava/lang/String;I)V"}, logged("no game service")},
        {{OS, "showGoogleLeaderBoard", "(Ljava/lang/String;)V"}, logged("no game service")},
        {{OS, "showGoogleAchivement", "()V"}, logged("no game service")},
        {{OS, "unlockAchievementItem", "(Ljava/lang/String;)V"}, logged("no game service")},
        {{OS, "onStartedApp", "()V"}, logged("")},
        {{OS, "log", "(Ljava/lang/String;)V"}, nullptr},  // the line itself, below
        {{OS, "sendLocalNotification", "(FILjava/lang/String;)V"},
         [](const JniArgs& args, const char*& note) {
             const float* seconds = args.size() > 0 ? std::get_if<float>(&args[0]) : nullptr;
             const int* id = args.size() > 1 ? std::get_if<int>(&args[1]) : nullptr;
             // The delay and the id are both required; a missing text is accepted and passed on as
             // empty.
             if (seconds == nullptr || id == nullptr) {
                 note = "bad arguments: not planned";
                 return JniValue();
             }
             DesktopHostServices::scheduleNotification(*seconds, *id, stringArg(args, 2));
             note = "kept in the desktop's notification list";
             return JniValue();
         }},
        {{OS, "cancelAllLocalNotification", "(II)V"},
         [](const JniArgs& args, const char*& note) {
             const int* first = args.size() > 0 ? std::get_if<int>(&args[0]) : nullptr;
             const int* last = args.size() > 1 ? std::get_if<int>(&args[1]) : nullptr;
             // Both ends of the range are needed, otherwise nothing is cancelled.
             if (first != nullptr && last != nullptr)
                 DesktopHostServices::cancelNotifications(*first, *last);
             note = "";
             return JniValue();
         }},
        {{OS, "getAndroidOSVersion", "()I"},
         answer(JniValue(DesktopHostServices::DESKTOP_API_LEVEL), "")},
        {{HELPERS, "savePreference", "(Ljava/lang/String;Ljava/lang/String;)V"},
         logged("not kept")},
        {{HELPERS, "savePreference", "(Ljava/lang/String;Z)V"}, logged("not kept")},
        {{HELPERS, "openSupportMail", "()V"}, logged("no mail composer")},
        {{HELPERS, "showSupportReviewAlert", "(Ljava/lang/String;)V"}, logged("no store")},
        {{HELPERS, "showReviewAlert", "(Ljava/lang/String;)V"},
         logged("no store: the prompt gets no answer")},
        {{HELPERS, "getAppVersion", "()Ljava/lang/String;"},
         answer(JniValue(std::string(DP_APP_VERSION)), "")},
        {{SNS, "postSNS", "(ILjava/lang/String;)V"}, logged("no sharing on the desktop")},
        {{AD, "createAd", "(Ljava/lang/String;IIII)I"}, newHandle(sNextAdHandle, "no ads")},
        {{AD, "moveAd", "(IIIII)V"}, logged("")},
        {{AD, "removeAd", "(I)V"}, logged("")},
        {{AD, "createMyCorpAd", "(Ljava/lang/String;IIII)I"}, newHandle(sNextAdHandle, "no ads")},
        {{AD, "startWall", "()I"}, newHandle(sNextAdHandle, "no ads")},
        {{AD, "showWall", "(I)V"}, logged("no ads")},
        {{AD, "showInterstitial", "(Z)V"}, logged("no ads")},
        {{AD, "createRectangleAd", "()I"}, newHandle(sNextAdHandle, "no ads")},
        {{AD, "showRectangleAd", "(IIIII)V"}, logged("no ads")},
        {{ANALYZE, "addEventPlayGame", "(III)V"}, logged("")},
        {{ANALYZE, "save", "()V"}, logged("")},
        {{GA, "sendScreenName", "(Ljava/lang/String;)V"}, logged("")},
    };
    return table;
}
}  // namespace

// Handlers hold copies of what they need from the row, so they do not depend on the loop
// variables.
void DesktopHostServices::install() {
    for (const Entry& e : entries()) {
        const Method m = e.method;
        // Wrapping this row like the others would log the text a second time inside a "host:"
        // line, so it bypasses logCall.
        if (!e.behaviour) {
            // The host log: the text is the line.
            JniRegistry::install(m.classPath, m.name, m.signature, [](const JniArgs& args) {
                engine::log(engine::LogLevel::INFO, stringArg(args, 0));
                return JniValue();
            });
            continue;
        }
        Behaviour behaviour = e.behaviour;
        JniRegistry::install(m.classPath, m.name, m.signature, [m, behaviour](const JniArgs& args) {
            // Fresh for each call, so a note cannot carry over from an earlier one; logCall leaves
            // out a null or empty note.
            const char* note = nullptr;
            JniValue result = behaviour(args, note);
            logCall(m.classPath, m.name, args, result, note);
            return result;
        });
    }
}

// Removes by the same three-part keys that install used, after the web views have been stopped.
void DesktopHostServices::uninstall() {
    stopWebViews();
    for (const Entry& e : entries()) {
        JniRegistry::remove(e.method.classPath, e.method.name, e.method.signature);
    }
}

// Copied from the table once, so the returned reference stays valid for the rest of the program.
const std::vector<DesktopHostServices::Method>& DesktopHostServices::methods() {
    static const std::vector<Method> list = [] {
        std::vector<Method> out;
        for (const Entry& e : entries()) out.push_back(e.method);
        return out;
    }();
    return list;
}

bool DesktopHostServices::isOpenableUrl(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "mailto:"}) {
        std::string s(scheme);
        if (url.size() > s.size() && url.compare(0, s.size(), s) == 0) {
            // Control characters have no place in a link and could confuse the opener.
            for (unsigned char c : url) {
                if (c < 0x20 || c == 0x7F) return false;
            }
            return true;
        }
    }
    return false;
}

// An empty opener brings back xdg-open, because the openURL handler tests it before use.
void DesktopHostServices::setUrlOpener(UrlOpener o) {
    std::lock_guard<std::mutex> lock(openerMutex());
    opener() = std::move(o);
}

bool DesktopHostServices::openWithXdgOpen(const std::string& url) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return false;
    // Everything the child needs is made before fork: after it only exec and _exit are safe.
    std::string arg = url;
    // A writable array, since execvp takes pointers to non-const characters; the link is its own
    // argument, so no shell interprets it.
    char program[] = "xdg-open";
    char* argv[] = {program, arg.data(), nullptr};
    // Forked twice so the browser launcher is never our child to reap.
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The first child exits at once, so the launcher is adopted by another process and the
        // wait below is short.
        pid_t grandchild = fork();
        if (grandchild == 0) {
            execvp(program, argv);
            // Reached only if exec failed. _exit skips the exit handlers and stream buffers copied
            // from the game, which exit would run and flush a second time.
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    int status = 0;
    // Collects the first child, which would otherwise remain as a zombie. Its status is 0 when the
    // second fork worked and 1 when it did not.
    if (waitpid(child, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
