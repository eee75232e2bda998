// Test stand-in for the host's OS services class: records each call, answers from the recorder.
package jp.co.brivano.util;

import jnitest.Recorder;

public final class OSServiceHelpers {
    private OSServiceHelpers() {}

    public static boolean openURL(String url) {
        Recorder.record("openURL", "(Ljava/lang/String;)Z", url);
        return Recorder.boolAnswer("openURL", false);
    }

    public static int createWebView(String url, int x, int y, int width, int height, boolean flag,
                                    boolean hasCallback) {
        Recorder.record("createWebView", "(Ljava/lang/String;IIIIZZ)I", url, x, y, width, height,
                        flag, hasCallback);
        return Recorder.intAnswer("createWebView", 0);
    }

    public static void removeFromSuperview(int viewId) {
        Recorder.record("removeFromSuperview", "(I)V", viewId);
    }

    public static void startLeaderBoardActivity(String boardNo) {
        Recorder.record("startLeaderBoardActivity", "(Ljava/lang/String;)V", boardNo);
    }

    public static void postToGoogleLeaderBoard(String leaderboardId, int score) {
        Recorder.record("postToGoogleLeaderBoard", "(Ljava/lang/String;I)V", leaderboardId, score);
    }

    public static void showGoogleLeaderBoard(String leaderboardId) {
        Recorder.record("showGoogleLeaderBoard", "(Ljava/lang/String;)V", leaderboardId);
    }

    public static void showGoogleAchivement() {
        Recorder.record("showGoogleAchivement", "()V");
    }

    public static void unlockAchievementItem(String achievementId) {
        Recorder.record("unlockAchievementItem", "(Ljava/lang/String;)V", achievementId);
    }

    public static void onStartedApp() {
        Recorder.record("onStartedApp", "()V");
    }

    public static void log(String text) {
        Recorder.record("log", "(Ljava/lang/String;)V", text);
    }

    public static void sendLocalNotification(float seconds, int id, String text) {
        Recorder.record("sendLocalNotification", "(FILjava/lang/String;)V", seconds, id, text);
    }

    public static void cancelAllLocalNotification(int firstId, int lastId) {
        Recorder.record("cancelAllLocalNotification", "(II)V", firstId, lastId);
    }

    public static int getAndroidOSVersion() {
        Recorder.record("getAndroidOSVersion", "()I");
        return Recorder.intAnswer("getAndroidOSVersion", 0);
    }

    /** The player answered the review prompt. */
    public static native void showReviewCallback(boolean reviewed);

    /** True when the game handled the link and the view must not load it. */
    public static native boolean shouldOverrideUrlLoadingNative(int viewId, String url);
}
