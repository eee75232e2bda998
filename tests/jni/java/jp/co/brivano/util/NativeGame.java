// The activity's class of native calls, as the host application declares it: its GL surface's
// renderer calls the first three, its touch and key handlers and lifecycle the others.
package jp.co.brivano.util;

public final class NativeGame {
    private NativeGame() {}

    public static native void nativeSetPaths(String resourceRoot, String writablePath);

    public static native boolean nativeInit(int width, int height);

    public static native void nativeRender();

    public static native void nativeTouchesBegin(int id, float x, float y);

    public static native void nativeTouchesMove(int[] ids, float[] xs, float[] ys);

    public static native void nativeTouchesEnd(int id, float x, float y);

    public static native void nativeTouchesCancel(int[] ids);

    public static native boolean nativeKeyEvent(int keyCode, boolean pressed);

    public static native void nativeOnPause();

    public static native void nativeOnResume();
}
