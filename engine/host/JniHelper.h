// Static calls into the host application's Java side, by class path, method name and JNI
// signature. The desktop build answers from handlers the desktop host installs (JniRegistry.h);
// the JVM build makes real JNI calls through the main thread's JNIEnv (jvm/JniHelperJvm.h).
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// One argument or result of a host call. A call that found no method gives std::monostate.
using JniValue = std::variant<std::monostate, bool, int, float, std::string>;
using JniArgs = std::vector<JniValue>;

class JniHelper {
  public:
    // Each call looks the method up anew (nothing is cached). The arguments must match the
    // signature's kinds (int I, bool Z, float F, string Ljava/lang/String;); a mismatch or an
    // unsupported signature is logged as an error and nothing is called. A missing class or
    // method is a silent no-op: false, 0 or an empty string.
    template <typename... Args>
    static bool callStaticVoidMethod(const std::string& classPath, const std::string& method,
                                     const std::string& signature, Args&&... args) {
        return invoke(classPath, method, signature, 'V', pack(std::forward<Args>(args)...)).found;
    }

    template <typename... Args>
    static bool callStaticBooleanMethod(const std::string& classPath, const std::string& method,
                                        const std::string& signature, Args&&... args) {
        Result r = invoke(classPath, method, signature, 'Z', pack(std::forward<Args>(args)...));
        const bool* v = std::get_if<bool>(&r.value);
        return v != nullptr && *v;
    }

    template <typename... Args>
    static int callStaticIntMethod(const std::string& classPath, const std::string& method,
                                   const std::string& signature, Args&&... args) {
        Result r = invoke(classPath, method, signature, 'I', pack(std::forward<Args>(args)...));
        const int* v = std::get_if<int>(&r.value);
        return v != nullptr ? *v : 0;
    }

    // A null Java string also gives "".
    template <typename... Args>
    static std::string callStaticStringMethod(const std::string& classPath,
                                              const std::string& method,
                                              const std::string& signature, Args&&... args) {
        Result r = invoke(classPath, method, signature, 'S', pack(std::forward<Args>(args)...));
        std::string* v = std::get_if<std::string>(&r.value);
        return v != nullptr ? std::move(*v) : std::string();
    }

    struct Result {
        bool found = false;  // the method was looked up and called
        JniValue value;      // the result (std::monostate for void or when not found)
    };

    // The one entry both builds implement. `expectedReturn` is 'V', 'Z', 'I' or 'S' (string).
    static Result invoke(const std::string& classPath, const std::string& method,
                         const std::string& signature, char expectedReturn, const JniArgs& args);

  private:
    template <typename T>
    static JniValue toValue(T&& v) {
        using D = std::decay_t<T>;
        if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
            return JniValue(std::string(v));
        } else if constexpr (std::is_same_v<D, bool>) {
            return JniValue(v);
        } else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) {
            return JniValue(static_cast<float>(v));
        } else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) {
            return JniValue(static_cast<int>(v));
        } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            return JniValue(std::string(v != nullptr ? v : ""));
        } else {
            return JniValue(std::string(std::forward<T>(v)));
        }
    }

    template <typename... Args>
    static JniArgs pack(Args&&... args) {
        JniArgs out;
        out.reserve(sizeof...(Args));
        (out.push_back(toValue(std::forward<Args>(args))), ...);
        return out;
    }
};

}  // namespace engine
