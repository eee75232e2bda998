// Test stand-in for the host's screen-tracking class.
package jp.co.brivano.util;

import jnitest.Recorder;

public final class GoogleAnalyticsServiceHelpers {
    private GoogleAnalyticsServiceHelpers() {}

    public static void sendScreenName(String name) {
        Recorder.record("sendScreenName", "(Ljava/lang/String;)V", name);
    }
}
