// Reading the JNI method signatures the host calls use, and checking call arguments against them.
// Shared by the desktop and the JVM builds so both reject the same mistakes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/host/JniHelper.h"

namespace engine {

// The kinds a host call passes or returns: 'I' int, 'Z' bool, 'F' float, 'S' java.lang.String,
// and 'V' void (return only).
struct JniSignature {
    std::vector<char> params;
    char returns = 'V';

    // Parses "(Ljava/lang/String;IZ)V" and the like; nullopt for malformed text or a kind the
    // host calls never use (long, double, arrays, other classes).
    static std::optional<JniSignature> parse(const std::string& text);

    // The kind of a value as the signature letters name it ('?' for std::monostate).
    static char kindOf(const JniValue& value);

    // Empty when `args` fit the parameters and `expectedReturn` the result; otherwise the reason.
    std::string mismatch(const JniArgs& args, char expectedReturn) const;
};

// Checks a call before it is made; logs an error naming the method and returns the parsed
// signature, or nullopt when the call must not be made.
std::optional<JniSignature> checkJniCall(const std::string& classPath, const std::string& method,
                                         const std::string& signature, char expectedReturn,
                                         const JniArgs& args);

}  // namespace engine
