// Native half of the JVM bridge test: the Java driver names a bridge operation and its
// arguments as strings, this file runs it and answers as a string.
#include <jni.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bridge/AdService.h"
#include "bridge/AnalyzeService.h"
#include "bridge/GoogleAnalyticsService.h"
#include "bridge/HostLog.h"
#include "bridge/MyOSService.h"
#include "bridge/NativeInit.h"
#include "engine/core/Director.h"
#include "engine/host/JniHelper.h"
#include "engine/host/jvm/JniHelperJvm.h"

namespace {
using Args = std::vector<std::string>;
using Op = std::function<std::string(const Args&)>;

// Plain int, zeroed before any dynamic initialisation, so it is valid however early the registered
// callback runs. "resetBridge" leaves it alone, because the count covers the whole process and not
// one test.
int sApplicationsCreated = 0;
// The library's own application stand-in: the load hook must run it exactly once.
NativeInit::Registration sRegistration([] { ++sApplicationsCreated; });

// Holds "tag:true" or "tag:false" entries from the showReviewAlert callback until "reviewAnswers"
// drains them. No lock guards it or sLinks: both rely on the callbacks running on the driver's own
// thread.
std::vector<std::string> sReviewAnswers;
// Holds "viewId:url" entries pushed by the web view hook until "links" drains them.
std::vector<std::string> sLinks;
// The driver's thread steps the frame loop, so it is the game's main thread; the callbacks must
// run there even when the host calls them on another.
std::thread::id sMainThread;
// A count instead of an assertion, so the driver can read it through "callbacksOffMainThread" and
// compare it with "0".
int sCallbacksOffMainThread = 0;
// Called first in each callback. Until "resetBridge" has stored an id, sMainThread is a default id
// that equals no running thread, so a callback before that counts as off the main thread.
void noteThread() {
    if (std::this_thread::get_id() != sMainThread) ++sCallbacksOffMainThread;
}

// A missing argument reads as an empty string, so an operation can be called with fewer arguments
// than it knows: toInt and toFloat then give 0 and toBool gives false. The reference points into
// the argument vector or at the static, so it must not outlive the vector.
const std::string& arg(const Args& a, size_t i) {
    static const std::string empty;
    return i < a.size() ? a[i] : empty;
}
// Parsing stops at the first character that is no digit and reports no error: "12x" gives 12,
// "abc" and "" give 0.
int toInt(const std::string& s) {
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}
// As lenient as toInt: "1.5" gives 1.5 and text without a leading number gives 0.
float toFloat(const std::string& s) {
    return std::strtof(s.c_str(), nullptr);
}
// Only the exact lower-case word counts, so "True", "1" and a missing argument are all false.
bool toBool(const std::string& s) {
    return s == "true";
}
// Writes the same words toBool reads, which are also Java's own spelling of a boolean.
std::string str(bool b) {
    return b ? "true" : "false";
}
// Takes two neighbouring arguments, x at i and y at i + 1. With pos(a, 1) and size(a, 3) the
// position uses arguments 1 and 2 and the size 3 and 4.
engine::Vec2 pos(const Args& a, size_t i) {
    return {toFloat(arg(a, i)), toFloat(arg(a, i + 1))};
}
engine::Size size(const Args& a, size_t i) {
    return {toFloat(arg(a, i)), toFloat(arg(a, i + 1))};
}
// Drains the list as it reads it: {"1:a", "2:b"} gives "1:a,2:b" and a second call gives "".
// Commas inside an item are not escaped, so the driver's test strings should not contain any.
std::string join(std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ",") + s;
    items.clear();
    return out;
}

// The link hook the help page would install: records the link, handles the "game:" scheme.
MyOSService::WebViewCallback webViewHook(const std::string& kind) {
    // Any other word, or no argument at all, passes no hook, which lets the driver test a web view
    // without one.
    if (kind != "handled") return nullptr;
    return [](unsigned long viewId, const char* url) {
        noteThread();
        sLinks.push_back(std::to_string(viewId) + ":" + url);
        // rfind from position 0 can match only at the very start, so this is a prefix test:
        // "game:play" is true, "x?game:" is false.
        return std::string(url).rfind("game:", 0) == 0;
    };
}

std::string rawCall(char kind, const Args& a) {
    const std::string& cls = arg(a, 0);
    const std::string& method = arg(a, 1);
    const std::string& sig = arg(a, 2);
    switch (kind) {
        case 'V':
            // Even the void call answers "true" or "false", so the driver sees an outcome and not
            // an empty string.
            return str(engine::JniHelper::callStaticVoidMethod(cls, method, sig));
        case 'Z':
            return str(engine::JniHelper::callStaticBooleanMethod(cls, method, sig));
        case 'I':
            return std::to_string(engine::JniHelper::callStaticIntMethod(cls, method, sig));
        default:
            return engine::JniHelper::callStaticStringMethod(cls, method, sig);
    }
}

// Built once, on the first call, and handed out by reference, so iterators from separate calls
// belong to the same map and may be compared. A key must be unique, since a map holds one entry
// for each. Operations with nothing to report return an empty string.
const std::map<std::string, Op>& operations() {
    static const std::map<std::string, Op> ops = {
        {"setView",
         [](const Args& a) {
             auto* d = engine::Director::getInstance();
             // The arguments come in the other order, design size first: "320", "568", "640",
             // "1136" means a 640x1136 frame showing a 320x568 design.
             d->setFrameSize(toFloat(arg(a, 2)), toFloat(arg(a, 3)));
             d->setDesignResolutionSize(toFloat(arg(a, 0)), toFloat(arg(a, 1)),
                                        engine::ResolutionPolicy::SHOW_ALL);
             return std::string();
         }},
        {"resetBridge",
         [](const Args&) {
             MyOSService::resetForTests();
             sReviewAnswers.clear();
             sLinks.clear();
             // Whichever thread sends "resetBridge" becomes the expected one, so the driver must
             // send it from the thread that later sends "step".
             sMainThread = std::this_thread::get_id();
             sCallbacksOffMainThread = 0;
             return std::string();
         }},
        // One frame step: the host's callbacks queued for the main thread run here.
        {"step",
         [](const Args&) {
             // A fixed sixtieth of a second, not measured time, so a given number of steps always
             // passes in the same time to the engine.
             engine::Director::getInstance()->step(1.0f / 60);
             return std::string();
         }},
        {"callbacksOffMainThread",
         [](const Args&) { return std::to_string(sCallbacksOffMainThread); }},
        {"openURL", [](const Args& a) { return str(MyOSService::openURL(arg(a, 0))); }},
        {"createWebView",
         [](const Args& a) {
             // Seven arguments: a string, x, y, width, height, a flag and the hook kind. The
             // result goes back as decimal text, which toInt can read again in a later operation.
             return std::to_string(MyOSService::createWebView(
                 arg(a, 0), pos(a, 1), size(a, 3), toBool(arg(a, 5)), webViewHook(arg(a, 6))));
         }},
        {"links", [](const Args&) { return join(sLinks); }},
        {"removeFromSuperview",
         [](const Args& a) {
             MyOSService::removeFromSuperview(toInt(arg(a, 0)));
             return std::string();
         }},
        {"showWorldRanking",
         [](const Args& a) {
             MyOSService::showWorldRanking(toInt(arg(a, 0)));
             return std::string();
         }},
        {"postScoreToOSRanking",
         [](const Args& a) {
             MyOSService::postScoreToOSRanking(arg(a, 0), toInt(arg(a, 1)));
             return std::string();
         }},
        {"showOSLeaderBoard",
         [](const Args& a) {
             MyOSService::showOSLeaderBoard(arg(a, 0));
             return std::string();
         }},
        {"showOSAchivementList",
         [](const Args&) {
             MyOSService::showOSAchivementList();
             return std::string();
         }},
        {"reportOSAchievementItem",
         [](const Args& a) {
             // Parsed with strtod and not toFloat, so the value keeps double precision on its way
             // to the bridge.
             MyOSService::reportOSAchievementItem(arg(a, 0),
                                                  std::strtod(arg(a, 1).c_str(), nullptr));
             return std::string();
         }},
        {"postSNS",
         [](const Args& a) {
             MyOSService::postSNS(toInt(arg(a, 0)), arg(a, 1));
             return std::string();
         }},
        {"setUserDefaultsString",
         [](const Args& a) {
             MyOSService::setUserDefaultsString(arg(a, 0), arg(a, 1), toBool(arg(a, 2)));
             return std::string();
         }},
        {"setUserDefaultsBool",
         [](const Args& a) {
             MyOSService::setUserDefaultsBool(arg(a, 0), toBool(arg(a, 1)), toBool(arg(a, 2)));
             return std::string();
         }},
        {"onStartedApp",
         [](const Args&) {
             MyOSService::onStartedApp();
             return std::string();
         }},
        {"log",
         [](const Args& a) {
             MyOSService::log(arg(a, 0));
             return std::string();
         }},
        {"helpersLog",
         [](const Args& a) {
             // The %s needs a C string, hence c_str(). Arguments "score" and "7" are meant to come
             // out as "score:7".
             MyHelpers::log("%s:%d", arg(a, 0).c_str(), toInt(arg(a, 1)));
             return std::string();
         }},
        {"openSupportMail",
         [](const Args&) {
             MyOSService::openSupportMail();
             return std::string();
         }},
        {"showSupportReviewAlert",
         [](const Args& a) {
             MyOSService::showSupportReviewAlert(arg(a, 0));
             return std::string();
         }},
        {"showReviewAlert",
         [](const Args& a) {
             // Copied and captured by value, because the answer may arrive in a later "step", when
             // this call's arguments are gone. The tag tells the answers apart when several alerts
             // are open.
             std::string tag = arg(a, 1);
             MyOSService::showReviewAlert(arg(a, 0), [tag](bool reviewed) {
                 noteThread();
                 sReviewAnswers.push_back(tag + ":" + str(reviewed));
             });
             return std::string();
         }},
        {"reviewAnswers", [](const Args&) { return join(sReviewAnswers); }},
        {"sendLocalNotification",
         [](const Args& a) {
             MyOSService::sendLocalNotification(toFloat(arg(a, 0)), toInt(arg(a, 1)), arg(a, 2));
             return std::string();
         }},
        {"cancelAllLocalNotification",
         [](const Args& a) {
             MyOSService::cancelAllLocalNotification(toInt(arg(a, 0)), toInt(arg(a, 1)));
             return std::string();
         }},
        {"getAppVersion", [](const Args&) { return MyOSService::getAppVersion(); }},
        {"isOldDevice", [](const Args&) { return str(MyOSService::isOldDevice()); }},
        {"createAd",
         [](const Args& a) {
             return std::to_string(AdService::createAd(arg(a, 0), pos(a, 1), size(a, 3)));
         }},
        {"moveAd",
         [](const Args& a) {
             AdService::moveAd(toInt(arg(a, 0)), pos(a, 1), size(a, 3));
             return std::string();
         }},
        {"removeAd",
         [](const Args& a) {
             AdService::removeAd(toInt(arg(a, 0)));
             return std::string();
         }},
        {"hideAd",
         [](const Args& a) { return std::to_string(AdService::hideAd(toInt(arg(a, 0)))); }},
        {"createMyCorpAd",
         [](const Args& a) {
             return std::to_string(AdService::createMyCorpAd(arg(a, 0), pos(a, 1), size(a, 3)));
         }},
        {"startWall", [](const Args&) { return std::to_string(AdService::startWall()); }},
        {"showWall",
         [](const Args& a) {
             AdService::showWall(toInt(arg(a, 0)));
             return std::string();
         }},
        {"showInterstitialAd",
         [](const Args& a) {
             AdService::showInterstitialAd(toBool(arg(a, 0)));
             return std::string();
         }},
        {"startRectangleAd",
         [](const Args&) { return std::to_string(AdService::startRectangleAd()); }},
        {"showRectangleAd",
         [](const Args& a) {
             AdService::showRectangleAd(toInt(arg(a, 0)), pos(a, 1), size(a, 3));
             return std::string();
         }},
        {"addEventPlayGame",
         [](const Args& a) {
             AnalyzeService::addEventPlayGame(toInt(arg(a, 0)), toInt(arg(a, 1)), toInt(arg(a, 2)));
             return std::string();
         }},
        {"analyzeSave",
         [](const Args&) {
             AnalyzeService::save();
             return std::string();
         }},
        {"sendScreenName",
         [](const Args& a) {
             GoogleAnalyticsService::sendScreenName(arg(a, 0));
             return std::string();
         }},
        {"rawVoid", [](const Args& a) { return rawCall('V', a); }},
        {"rawBool", [](const Args& a) { return rawCall('Z', a); }},
        {"rawInt", [](const Args& a) { return rawCall('I', a); }},
        {"rawString", [](const Args& a) { return rawCall('S', a); }},
        {"nativeInit", [](const Args&) { return str(NativeInit::onNativeInit()); }},
        {"applicationsCreated", [](const Args&) { return std::to_string(sApplicationsCreated); }},
    };
    return ops;
}
}  // namespace

// The JVM finds this by its name: the static native method call of class jnitest.BridgeTest,
// taking a String and a String array. Renaming the package, class or method on the Java side needs
// the same change here, and extern "C" keeps the name unmangled.
extern "C" JNIEXPORT jstring JNICALL Java_jnitest_BridgeTest_call(JNIEnv* env, jclass, jstring op,
                                                                  jobjectArray args) {
    std::string name = engine::JniHelperJvm::toString(env, op);
    Args values;
    // GetArrayLength needs a real array, so a null one is treated as no arguments.
    jsize count = args != nullptr ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < count; ++i) {
        auto item = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        values.push_back(engine::JniHelperJvm::toString(env, item));
        // Each element adds a local reference that would otherwise live until the call returns, so
        // a long list could fill the table. It may go now because the text is already in a
        // std::string.
        env->DeleteLocalRef(item);
    }
    auto it = operations().find(name);
    // An unknown name answers with text and does not throw, so a misspelt operation shows up in
    // the driver's comparison. The operation itself runs on the calling Java thread.
    std::string result = it != operations().end() ? it->second(values) : "?unknown " + name;
    return engine::JniHelperJvm::newString(env, result);
}
