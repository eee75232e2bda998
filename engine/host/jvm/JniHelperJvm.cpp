// JVM build of the host calls: real JNI static calls through the main thread's JNIEnv.
#include "engine/host/jvm/JniHelperJvm.h"

#include <atomic>

#include "engine/base/Log.h"
#include "engine/host/JniHelper.h"
#include "engine/host/JniSignature.h"
#include "engine/host/Utf16.h"

namespace engine {

namespace {
// Carries out a host call in stages: check the arguments, get the calling thread's JNIEnv from the
// stored VM, look up class and method, convert the arguments, call by return kind and convert the
// result back. setJavaVM() has to come first; until then getEnv() gives nullptr and invoke()
// quietly reports not found. Exceptions are cleared after each lookup and after the call, and the
// local references made on the way are deleted before returning.
std::atomic<JavaVM*> sJavaVM{nullptr};

// A failed lookup leaves NoSuchMethodError (or NoClassDefFoundError) pending; it must be cleared
// before the next JNI call, and a Java exception thrown by the host method must not leak into the
// game either.
bool clearException(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}
}  // namespace

void JniHelperJvm::setJavaVM(JavaVM* vm) {
    sJavaVM.store(vm);
}

JavaVM* JniHelperJvm::getJavaVM() {
    return sJavaVM.load();
}

JNIEnv* JniHelperJvm::getEnv() {
    JavaVM* vm = sJavaVM.load();
    if (vm == nullptr) return nullptr;
    JNIEnv* env = nullptr;
    // A JNIEnv belongs to one thread, so it is asked for on each call and not kept.
    jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (status == JNI_OK) return env;
    // A thread the VM does not know yet is attached here; its later calls then get JNI_OK above.
    if (status == JNI_EDETACHED &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) == JNI_OK) {
        return env;
    }
    logError("host call: no JNIEnv for this thread (status %d)", static_cast<int>(status));
    return nullptr;
}

jstring JniHelperJvm::newString(JNIEnv* env, const std::string& text) {
    std::u16string chars = utf8ToUtf16(text);
    // The length counts UTF-16 units, so one emoji counts as 2. Passing it also keeps embedded
    // zero characters, which a zero-terminated string would lose.
    return env->NewString(reinterpret_cast<const jchar*>(chars.data()),
                          static_cast<jsize>(chars.size()));
}

std::string JniHelperJvm::toString(JNIEnv* env, jstring text) {
    if (text == nullptr) return {};
    jsize length = env->GetStringLength(text);
    std::u16string chars(static_cast<size_t>(length), u'\0');
    // The region is copied into our own buffer, so there are no borrowed characters to release.
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(chars.data()));
    return utf16ToUtf8(chars);
}

JniHelper::Result JniHelper::invoke(const std::string& classPath, const std::string& method,
                                    const std::string& signature, char expectedReturn,
                                    const JniArgs& args) {
    Result result;
    std::optional<JniSignature> sig =
        checkJniCall(classPath, method, signature, expectedReturn, args);
    if (!sig) return result;
    JNIEnv* env = JniHelperJvm::getEnv();
    if (env == nullptr) return result;

    // JNI wants the class path with slashes, as in "java/lang/String", not dots.
    jclass cls = env->FindClass(classPath.c_str());
    // Both checks run: a failed lookup returns null AND leaves its error pending.
    bool classFailed = clearException(env) || cls == nullptr;
    if (classFailed) {
        if (cls != nullptr) env->DeleteLocalRef(cls);
        log(LogLevel::DEBUG, formatString("host call: no class %s", classPath.c_str()));
        return result;
    }
    // The lookup needs the exact signature text, return type included.
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    bool methodFailed = clearException(env) || id == nullptr;
    if (methodFailed) {
        log(LogLevel::DEBUG, formatString("host call %s.%s%s: no such method", classPath.c_str(),
                                          method.c_str(), signature.c_str()));
        env->DeleteLocalRef(cls);
        return result;
    }

    std::vector<jvalue> values(args.size());
    // Keeps the string references made for the arguments, so they can be deleted once the call is
    // over.
    std::vector<jstring> strings;
    for (size_t i = 0; i < args.size(); ++i) {
        const JniValue& a = args[i];
        if (const bool* b = std::get_if<bool>(&a)) {
            values[i].z = *b ? JNI_TRUE : JNI_FALSE;
        } else if (const int* n = std::get_if<int>(&a)) {
            values[i].i = *n;
        } else if (const float* f = std::get_if<float>(&a)) {
            values[i].f = *f;
        } else if (const std::string* s = std::get_if<std::string>(&a)) {
            jstring js = JniHelperJvm::newString(env, *s);
            strings.push_back(js);
            values[i].l = js;
        }
    }
    const jvalue* argv = values.empty() ? nullptr : values.data();

    // checkJniCall() has made sure this letter equals expectedReturn. The JNI function must fit
    // the Java return type, hence one case per kind.
    switch (sig->returns) {
        case 'V':
            env->CallStaticVoidMethodA(cls, id, argv);
            break;
        case 'Z': {
            jboolean r = env->CallStaticBooleanMethodA(cls, id, argv);
            // The returned value means nothing while an exception is pending, so `value` then
            // stays std::monostate.
            if (!env->ExceptionCheck()) result.value = (r != JNI_FALSE);
            break;
        }
        case 'I': {
            jint r = env->CallStaticIntMethodA(cls, id, argv);
            if (!env->ExceptionCheck()) result.value = static_cast<int>(r);
            break;
        }
        case 'F': {
            jfloat r = env->CallStaticFloatMethodA(cls, id, argv);
            if (!env->ExceptionCheck()) result.value = static_cast<float>(r);
            break;
        }
        case 'S': {
            auto r = static_cast<jstring>(env->CallStaticObjectMethodA(cls, id, argv));
            // A null string becomes "" in toString(). That conversion makes JNI calls which are
            // not allowed with an exception pending, so the check comes first.
            if (!env->ExceptionCheck()) result.value = JniHelperJvm::toString(env, r);
            if (r != nullptr) env->DeleteLocalRef(r);
            break;
        }
        default:
            break;
    }
    // Set even when the method threw, so callStaticVoidMethod() gives true for a method that ran
    // and failed.
    result.found = true;
    if (clearException(env)) {
        logError("host call %s.%s%s threw an exception", classPath.c_str(), method.c_str(),
                 signature.c_str());
        result.value = std::monostate();
    }
    // Local references otherwise last until native code returns to Java, so a long-running native
    // loop would pile them up with each call.
    for (jstring s : strings) env->DeleteLocalRef(s);
    env->DeleteLocalRef(cls);
    return result;
}

}  // namespace engine
