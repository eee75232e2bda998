// JVM build of the host calls: the Java VM the native library was loaded into, and the JNIEnv of
// the game's main thread that every host call goes through.
#pragma once

#include <jni.h>

#include <string>

namespace engine {

class JniHelperJvm {
  public:
    // Called from JNI_OnLoad on the thread that loaded the library (the game's main thread).
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's JNIEnv, attaching the thread when it is not yet attached; nullptr when
    // no VM is known.
    static JNIEnv* getEnv();

    // A new Java string holding `text` (UTF-8) exactly, characters outside the BMP included.
    static jstring newString(JNIEnv* env, const std::string& text);
    // The characters of a Java string as UTF-8; "" for null.
    static std::string toString(JNIEnv* env, jstring text);
};

}  // namespace engine
