// The desktop build's stand-in for the host's Java classes: a C++ handler per class path,
// method name and signature. A method with no handler is a failed lookup, as on a phone.
#pragma once

#include <functional>
#include <string>

#include "engine/host/JniHelper.h"

namespace engine {

class JniRegistry {
  public:
    // Gets the arguments (already checked against the signature) and gives the result: the
    // signature's kind, or std::monostate for void. A result of the wrong kind counts as
    // "nothing" (false, 0, "").
    using Handler = std::function<JniValue(const JniArgs& args)>;

    // Replaces any handler under the same class, method and signature.
    static void install(const std::string& classPath, const std::string& method,
                        const std::string& signature, Handler handler);
    static void remove(const std::string& classPath, const std::string& method,
                       const std::string& signature);
    static void clear();
    static bool has(const std::string& classPath, const std::string& method,
                    const std::string& signature);

    // The handler for a lookup, or an empty function when there is none.
    static Handler find(const std::string& classPath, const std::string& method,
                        const std::string& signature);
};

}  // namespace engine
