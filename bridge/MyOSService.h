// Native side of the host's OS services: web views, links, leader boards and achievements,
// sharing, preferences, support mail and review prompts, local notifications, version, logging.
// Each operation is one static call into the host's Java classes; two callbacks come back.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Geometry.h"

class MyOSService {
  public:
    using ReviewCallback = std::function<void(bool reviewed)>;
    // Answers true when the game handled the link itself (the view must not load it).
    using WebViewCallback = std::function<bool(unsigned long viewId, const char* url)>;
    using ConfirmCallback = std::function<void(bool)>;

    static constexpr const char* OS_SERVICE_CLASS = "jp/co/brivano/util/OSServiceHelpers";
    static constexpr const char* HELPERS_CLASS = "jp/co/brivano/util/MyHelpers";
    static constexpr const char* SNS_CLASS = "jp/co/brivano/util/SNSHelpers";

    static ReviewCallback sReviewCallbackFunc;
    static WebViewCallback sWebViewCallbackFunc;

    static bool openURL(const std::string& url);
    // Stores `callback` (even an empty one) as the link hook first; returns the host's view id.
    static int createWebView(const std::string& url, const engine::Vec2& position,
                             const engine::Size& size, bool flag, WebViewCallback callback);
    static void removeFromSuperview(int viewId);
    // Does nothing on this platform (the host draws the view background); colour is 0xAARRGGBB.
    static void setbackGroundColor(int viewId, unsigned colour);

    static void showWorldRanking(int boardNo);
    static void postScoreToOSRanking(const std::string& leaderboardId, int score);
    static void showOSLeaderBoard(const std::string& leaderboardId);
    static void showOSAchivementList();
    // Sent only once the achievement is complete (percent >= 100).
    static void reportOSAchievementItem(const std::string& achievementId, double percent);
    static bool isExisyOSRanking();

    // kind 1 = Twitter, 2 = Facebook, 3 = LINE.
    static void postSNS(int kind, const std::string& text);

    static void setUserDefaultsString(const std::string& key, const std::string& value, bool sync);
    static void setUserDefaultsBool(const std::string& key, bool value, bool sync);

    static void onStartedApp();
    static void log(const std::string& text);
    // Like log(), but says whether the host took the line (false: no host log method).
    static bool logToHost(const std::string& text);

    static void openSupportMail();
    static void showSupportReviewAlert(const std::string& storeUrl);
    // Replaces any pending review callback; the answer comes through onReviewAnswer().
    static void showReviewAlert(const std::string& text, ReviewCallback callback);

    static void sendLocalNotification(float seconds, int id, const std::string& text);
    static void cancelAllLocalNotification(int firstId, int lastId);

    static std::string getAppVersion();
    // True for a frame at most 540 pixels wide or an OS API level of 16 or lower; asked once.
    static bool isOldDevice();

    static bool isGameViewActive();
    static bool isGameViewControllerActive();
    // Never shows anything and never calls back on this platform.
    static void confirm(const std::string& title, const std::string& message,
                        ConfirmCallback callback);

    // The host's answer to a review prompt: calls the pending callback once and clears it; an
    // answer with none pending is logged and ignored. Main thread (HostCallbacks brings the
    // host's calls there).
    static void onReviewAnswer(bool reviewed);
    // A web view is about to load `url`: the stored link hook's answer, false without one. Main
    // thread.
    static bool onShouldOverrideUrlLoading(int viewId, const std::string& url);

    // Scene rectangle (design units, origin bottom left) to host view pixels (origin top left),
    // with the current design and frame sizes of the director.
    static engine::Rect convertScenePointSize2NativeRect(const engine::Vec2& position,
                                                         const engine::Size& size);
    // The same for given design and frame sizes.
    static engine::Rect convertScenePointSize2NativeRect(const engine::Vec2& position,
                                                         const engine::Size& size,
                                                         const engine::Size& designSize,
                                                         const engine::Size& frameSize);

    // Forgets the cached device answer and the stored callbacks (tests).
    static void resetForTests();

  private:
    // The device frame in pixels, from the director.
    static engine::Size currentFrameSize();
};
