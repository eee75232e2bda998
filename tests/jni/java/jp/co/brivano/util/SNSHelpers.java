// Test stand-in for the host's social-network class.
package jp.co.brivano.util;

import jnitest.Recorder;

public final class SNSHelpers {
    private SNSHelpers() {}

    public static void postSNS(int kind, String text) {
        Recorder.record("postSNS", "(ILjava/lang/String;)V", kind, text);
    }
}
