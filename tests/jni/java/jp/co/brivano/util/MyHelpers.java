// Test stand-in for the host's helpers class (preferences, support mail, review, version).
package jp.co.brivano.util;

import jnitest.Recorder;

public final class MyHelpers {
    private MyHelpers() {}

    public static void savePreference(String key, String value) {
        Recorder.record("savePreference", "(Ljava/lang/String;Ljava/lang/String;)V", key, value);
    }

    public static void savePreference(String key, boolean value) {
        Recorder.record("savePreference", "(Ljava/lang/String;Z)V", key, value);
    }

    public static void openSupportMail() {
        Recorder.record("openSupportMail", "()V");
    }

    public static void showSupportReviewAlert(String storeUrl) {
        Recorder.record("showSupportReviewAlert", "(Ljava/lang/String;)V", storeUrl);
    }

    public static void showReviewAlert(String text) {
        Recorder.record("showReviewAlert", "(Ljava/lang/String;)V", text);
    }

    public static String getAppVersion() {
        Recorder.record("getAppVersion", "()Ljava/lang/String;");
        return Recorder.stringAnswer("getAppVersion");
    }
}
