// OS services bridge: each operation is one static host call; the review and link callbacks.
#include "bridge/MyOSService.h"

#include "bridge/HostLog.h"
#include "engine/host/JniHelper.h"

using engine::JniHelper;

namespace {
// Sends OS requests to static methods of three host Java classes and holds the little state that
// must outlive a call. Showing a review prompt or creating a web view first stores a callback,
// then calls the host; the answer comes back later through onReviewAnswer or
// onShouldOverrideUrlLoading. The callbacks and the cached device answer have no lock, so those
// two entry points rely on being run on the main thread. Web view rectangles pass through
// convertScenePointSize2NativeRect, which turns scene units into view pixels.
constexpr const char* STRING_ARG_VOID = "(Ljava/lang/String;)V";

// Asked once per process; -1 = not yet asked.
int sOldDevice = -1;
}  // namespace

MyOSService::ReviewCallback MyOSService::sReviewCallbackFunc;
MyOSService::WebViewCallback MyOSService::sWebViewCallbackFunc;

bool MyOSService::openURL(const std::string& url) {
    return JniHelper::callStaticBooleanMethod(OS_SERVICE_CLASS, "openURL", "(Ljava/lang/String;)Z",
                                              url);
}

int MyOSService::createWebView(const std::string& url, const engine::Vec2& position,
                               const engine::Size& size, bool flag, WebViewCallback callback) {
    // Read before the move on the next line, after which `callback` can no longer be relied on to
    // tell whether it was set.
    bool hasCallback = static_cast<bool>(callback);
    // There is one hook for all views, so a second web view replaces the hook of the first. It is
    // stored before the host call so that a link question arriving during creation already finds
    // it.
    sWebViewCallbackFunc = std::move(callback);
    engine::Rect r = convertScenePointSize2NativeRect(position, size);
    return JniHelper::callStaticIntMethod(
        OS_SERVICE_CLASS, "createWebView", "(Ljava/lang/String;IIIIZZ)I", url,
        static_cast<int>(r.origin.x), static_cast<int>(r.origin.y), static_cast<int>(r.size.width),
        static_cast<int>(r.size.height), flag, hasCallback);
}

// Leaves the link hook stored, so whatever it captured must stay valid until another createWebView
// call replaces it.
void MyOSService::removeFromSuperview(int viewId) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "removeFromSuperview", "(I)V", viewId);
}

void MyOSService::setbackGroundColor(int /*viewId*/, unsigned /*colour*/) {}

// The Java method takes a string, so the board number is sent as decimal text.
void MyOSService::showWorldRanking(int boardNo) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "startLeaderBoardActivity", STRING_ARG_VOID,
                                    std::to_string(boardNo));
}

void MyOSService::postScoreToOSRanking(const std::string& leaderboardId, int score) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "postToGoogleLeaderBoard",
                                    "(Ljava/lang/String;I)V", leaderboardId, score);
}

void MyOSService::showOSLeaderBoard(const std::string& leaderboardId) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "showGoogleLeaderBoard", STRING_ARG_VOID,
                                    leaderboardId);
}

void MyOSService::showOSAchivementList() {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "showGoogleAchivement", "()V");
}

// The negated comparison also turns away NaN, which a plain `percent < 100.0` test would let
// through. 99.9 sends nothing, while 100 and 250 both unlock.
void MyOSService::reportOSAchievementItem(const std::string& achievementId, double percent) {
    // The host's achievements are unlock-only, so partial progress is not sent.
    if (!(percent >= 100.0)) return;
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "unlockAchievementItem", STRING_ARG_VOID,
                                    achievementId);
}

bool MyOSService::isExisyOSRanking() {
    return true;
}

void MyOSService::postSNS(int kind, const std::string& text) {
    JniHelper::callStaticVoidMethod(SNS_CLASS, "postSNS", "(ILjava/lang/String;)V", kind, text);
}

void MyOSService::setUserDefaultsString(const std::string& key, const std::string& value,
                                        bool /*sync*/) {
    JniHelper::callStaticVoidMethod(HELPERS_CLASS, "savePreference",
                                    "(Ljava/lang/String;Ljava/lang/String;)V", key, value);
}

// Calls the same Java method name as the string version; the Z in the signature selects the
// boolean overload.
void MyOSService::setUserDefaultsBool(const std::string& key, bool value, bool /*sync*/) {
    JniHelper::callStaticVoidMethod(HELPERS_CLASS, "savePreference", "(Ljava/lang/String;Z)V", key,
                                    value);
}

void MyOSService::onStartedApp() {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "onStartedApp", "()V");
}

// Drops the result of logToHost, so a line the host does not take is lost here. MyHelpers::log
// falls back to the engine log instead.
void MyOSService::log(const std::string& text) {
    logToHost(text);
}

bool MyOSService::logToHost(const std::string& text) {
    return JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "log", STRING_ARG_VOID, text);
}

void MyOSService::openSupportMail() {
    JniHelper::callStaticVoidMethod(HELPERS_CLASS, "openSupportMail", "()V");
}

void MyOSService::showSupportReviewAlert(const std::string& storeUrl) {
    JniHelper::callStaticVoidMethod(HELPERS_CLASS, "showSupportReviewAlert", STRING_ARG_VOID,
                                    storeUrl);
}

void MyOSService::showReviewAlert(const std::string& text, ReviewCallback callback) {
    // Stored before the prompt is requested, so even an immediate answer finds its callback.
    sReviewCallbackFunc = std::move(callback);
    JniHelper::callStaticVoidMethod(HELPERS_CLASS, "showReviewAlert", STRING_ARG_VOID, text);
}

void MyOSService::sendLocalNotification(float seconds, int id, const std::string& text) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "sendLocalNotification",
                                    "(FILjava/lang/String;)V", seconds, id, text);
}

void MyOSService::cancelAllLocalNotification(int firstId, int lastId) {
    JniHelper::callStaticVoidMethod(OS_SERVICE_CLASS, "cancelAllLocalNotification", "(II)V",
                                    firstId, lastId);
}

std::string MyOSService::getAppVersion() {
    return JniHelper::callStaticStringMethod(HELPERS_CLASS, "getAppVersion",
                                             "()Ljava/lang/String;");
}

// Either condition is enough: a 540 pixel wide frame at API level 30 counts as old, and so does a
// 720 pixel one at level 16, but 720 at level 17 does not.
bool MyOSService::isOldDevice() {
    if (sOldDevice < 0) {
        int apiLevel =
            JniHelper::callStaticIntMethod(OS_SERVICE_CLASS, "getAndroidOSVersion", "()I");
        // The first call settles the answer for the whole process, so the director needs its real
        // frame size by then.
        engine::Size frame = currentFrameSize();
        MyHelpers::log("screen size = %f,%f", frame.width, frame.height);
        sOldDevice = (frame.width <= 540.0f || apiLevel <= 16) ? 1 : 0;
    }
    return sOldDevice == 1;
}

bool MyOSService::isGameViewActive() {
    return true;
}

bool MyOSService::isGameViewControllerActive() {
    return true;
}

void MyOSService::confirm(const std::string& /*title*/, const std::string& /*message*/,
                          ConfirmCallback /*callback*/) {}

void MyOSService::onReviewAnswer(bool reviewed) {
    MyHelpers::log("Java_jp_co_brivano_util_OSServiceHelpers_showReviewCallback %d",
                   reviewed ? 1 : 0);
    if (!sReviewCallbackFunc) return;
    // Cleared before the call so a callback that asks for another review keeps the new one.
    ReviewCallback callback = std::move(sReviewCallbackFunc);
    // A moved-from std::function may still hold something, so it is emptied explicitly; otherwise
    // a second answer could run the callback again.
    sReviewCallbackFunc = nullptr;
    callback(reviewed);
}

bool MyOSService::onShouldOverrideUrlLoading(int viewId, const std::string& url) {
    if (!sWebViewCallbackFunc) return false;
    // A copy, so the hook may replace or clear itself (closing the page) while it runs.
    WebViewCallback callback = sWebViewCallbackFunc;
    // Going through unsigned first stops sign extension where long has 64 bits: a view id of -1
    // arrives as 4294967295, not as a value with all 64 bits set.
    return callback(static_cast<unsigned long>(static_cast<unsigned>(viewId)), url.c_str());
}

// `position` is the lower left corner of the rectangle. With a 320x480 design on a 640x1136 frame
// the scale is 2, so position (10, 20) and size 100x50 give x 20, y (480 - 50 - 20) * 2 = 820 and
// size 200x100. The frame is the taller shape, so the upper band of (1136 - 960) / 2 = 88 pixels
// moves y to 908.
engine::Rect MyOSService::convertScenePointSize2NativeRect(const engine::Vec2& position,
                                                           const engine::Size& size,
                                                           const engine::Size& designSize,
                                                           const engine::Size& frameSize) {
    // Without a usable design size the divisions below would have a zero or negative divisor, so
    // the caller gets an empty rectangle.
    if (designSize.width <= 0 || designSize.height <= 0) return engine::Rect::ZERO;
    float scale = frameSize.width / designSize.width;
    // Flips the axis: the distance from the top of the design to the top edge of the rectangle,
    // hence the height is taken off as well.
    float y = designSize.height - size.height - position.y;
    engine::Rect r(position.x * scale, y * scale, size.width * scale, size.height * scale);
    // A device taller than the design shows the design centred between two bands.
    if (designSize.height / designSize.width < frameSize.height / frameSize.width) {
        r.origin.y += (frameSize.height - designSize.height * scale) * 0.5f;
    }
    return r;
}

void MyOSService::resetForTests() {
    // Back to "not yet asked", so the next isOldDevice call reads the API level and frame size
    // afresh.
    sOldDevice = -1;
    sReviewCallbackFunc = nullptr;
    sWebViewCallbackFunc = nullptr;
}
