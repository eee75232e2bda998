// JVM build only: the library's load hook and the two native methods the host's
// OSServiceHelpers class calls back, under the export names the JVM looks for. The host may call
// back on any thread: HostCallbacks runs the game's side on the main thread.
#include <jni.h>

#include "bridge/HostCallbacks.h"
#include "bridge/NativeInit.h"
#include "engine/host/jvm/JniHelperJvm.h"

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    engine::JniHelperJvm::setJavaVM(vm);
    NativeInit::onNativeInit();
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_jp_co_brivano_util_OSServiceHelpers_showReviewCallback(JNIEnv* /*env*/,
                                                                                   jclass /*cls*/,
                                                                                   jboolean value) {
    HostCallbacks::reviewAnswered(value != JNI_FALSE);
}

JNIEXPORT jboolean JNICALL Java_jp_co_brivano_util_OSServiceHelpers_shouldOverrideUrlLoadingNative(
    JNIEnv* env, jclass /*cls*/, jint viewId, jstring url) {
    std::string text = engine::JniHelperJvm::toString(env, url);
    return HostCallbacks::shouldOverrideUrlLoading(viewId, text) ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
