// Test stand-in for the host's advertising class.
package jp.co.brivano.util;

import jnitest.Recorder;

public final class AdServiceHelpers {
    private AdServiceHelpers() {}

    public static int createAd(String kind, int x, int y, int width, int height) {
        Recorder.record("createAd", "(Ljava/lang/String;IIII)I", kind, x, y, width, height);
        return Recorder.intAnswer("createAd", 0);
    }

    public static void moveAd(int handle, int x, int y, int width, int height) {
        Recorder.record("moveAd", "(IIIII)V", handle, x, y, width, height);
    }

    public static void removeAd(int handle) {
        Recorder.record("removeAd", "(I)V", handle);
    }

    public static int createMyCorpAd(String spotId, int x, int y, int width, int height) {
        Recorder.record("createMyCorpAd", "(Ljava/lang/String;IIII)I", spotId, x, y, width,
                        height);
        return Recorder.intAnswer("createMyCorpAd", 0);
    }

    public static int startWall() {
        Recorder.record("startWall", "()I");
        return Recorder.intAnswer("startWall", 0);
    }

    public static void showWall(int handle) {
        Recorder.record("showWall", "(I)V", handle);
    }

    public static void showInterstitial(boolean flag) {
        Recorder.record("showInterstitial", "(Z)V", flag);
    }

    public static int createRectangleAd() {
        Recorder.record("createRectangleAd", "()I");
        return Recorder.intAnswer("createRectangleAd", 0);
    }

    public static void showRectangleAd(int handle, int x, int y, int width, int height) {
        Recorder.record("showRectangleAd", "(IIIII)V", handle, x, y, width, height);
    }
}
