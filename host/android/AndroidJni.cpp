// The native methods of the activity's Java class jp.co.brivano.util.NativeGame, called on the
// game's GL thread: surface, frames, touches, keys, pause and resume.
#include <jni.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/host/jvm/JniHelperJvm.h"
#include "host/android/AndroidHost.h"

namespace {

// Passes the Java activity's calls to AndroidHost, turning JNI strings, arrays and booleans into
// C++ values on the way in and results into jboolean on the way out. No state is kept here; launch
// checks and length checks are left to AndroidHost. Arrays are copied out by region, so there are
// no pinned elements to release, and a null array becomes an empty vector.
template <class T, class Array, class Getter>
std::vector<T> readArray(JNIEnv* env, Array array, Getter get) {
    if (array == nullptr) return {};
    const jsize n = env->GetArrayLength(array);
    std::vector<T> out(static_cast<size_t>(n));
    if (n > 0) (env->*get)(array, 0, n, out.data());
    return out;
}

// Copied a second time into int, so that AndroidHost needs no JNI types; the order of the elements
// is kept.
std::vector<int> ints(JNIEnv* env, jintArray array) {
    std::vector<jint> raw = readArray<jint>(env, array, &JNIEnv::GetIntArrayRegion);
    return std::vector<int>(raw.begin(), raw.end());
}

// The same two steps for coordinates, so the values at one index still belong to the pointer id at
// that index.
std::vector<float> floats(JNIEnv* env, jfloatArray array) {
    std::vector<jfloat> raw = readArray<jfloat>(env, array, &JNIEnv::GetFloatArrayRegion);
    return std::vector<float>(raw.begin(), raw.end());
}

}  // namespace

extern "C" {

// The virtual machine finds these functions by exported name, built from package, class and
// method. Renaming either side alone breaks the link, and the failure shows only when Java makes
// the call.
JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeSetPaths(JNIEnv* env, jclass,
                                                                         jstring resourceRoot,
                                                                         jstring writablePath) {
    AndroidHost::setPaths(engine::JniHelperJvm::toString(env, resourceRoot),
                          engine::JniHelperJvm::toString(env, writablePath));
}

// The result tells Java whether the game is launched; a surface without a positive width and
// height gives false.
JNIEXPORT jboolean JNICALL Java_jp_co_brivano_util_NativeGame_nativeInit(JNIEnv*, jclass,
                                                                         jint width, jint height) {
    return AndroidHost::surfaceCreated(width, height) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeRender(JNIEnv*, jclass) {
    AndroidHost::drawFrame();
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeTouchesBegin(JNIEnv*, jclass,
                                                                             jint id, jfloat x,
                                                                             jfloat y) {
    AndroidHost::touchBegan(id, x, y);
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeTouchesMove(JNIEnv* env, jclass,
                                                                            jintArray ids,
                                                                            jfloatArray xs,
                                                                            jfloatArray ys) {
    // A null array arrives as an empty list; if the other lists hold elements, the length check in
    // touchesMoved drops the batch.
    AndroidHost::touchesMoved(ints(env, ids), floats(env, xs), floats(env, ys));
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeTouchesEnd(JNIEnv*, jclass, jint id,
                                                                           jfloat x, jfloat y) {
    AndroidHost::touchEnded(id, x, y);
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeTouchesCancel(JNIEnv* env, jclass,
                                                                              jintArray ids) {
    // Only ids are passed, since a cancelled touch has no end position to report.
    AndroidHost::touchesCancelled(ints(env, ids));
}

JNIEXPORT jboolean JNICALL Java_jp_co_brivano_util_NativeGame_nativeKeyEvent(JNIEnv*, jclass,
                                                                             jint keyCode,
                                                                             jboolean pressed) {
    // Any nonzero jboolean counts as pressed. The answer is true only for the back key after the
    // launch, for press and release alike.
    return AndroidHost::keyEvent(keyCode, pressed != JNI_FALSE) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeOnPause(JNIEnv*, jclass) {
    AndroidHost::pause();
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_NativeGame_nativeOnResume(JNIEnv*, jclass) {
    AndroidHost::resume();
}

}  // extern "C"
