// Test stand-in for the host's analytics class.
package jp.co.brivano.util;

import jnitest.Recorder;

public final class AnalyzeServiceHelpers {
    private AnalyzeServiceHelpers() {}

    public static void addEventPlayGame(int gameId, int stageNumber, int value) {
        Recorder.record("addEventPlayGame", "(III)V", gameId, stageNumber, value);
    }

    public static void save() {
        Recorder.record("save", "()V");
    }
}
