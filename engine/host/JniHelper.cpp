// Desktop build of the host calls: each call goes to the handler the desktop host installed.
#include "engine/host/JniHelper.h"

#include "engine/base/Log.h"
#include "engine/host/JniRegistry.h"
#include "engine/host/JniSignature.h"

namespace engine {

JniHelper::Result JniHelper::invoke(const std::string& classPath, const std::string& method,
                                    const std::string& signature, char expectedReturn,
                                    const JniArgs& args) {
    Result result;
    std::optional<JniSignature> sig =
        checkJniCall(classPath, method, signature, expectedReturn, args);
    if (!sig) return result;
    // Copied out of the table so a handler may itself install handlers or call the host.
    JniRegistry::Handler handler = JniRegistry::find(classPath, method, signature);
    if (!handler) {
        log(LogLevel::DEBUG, formatString("host call %s.%s%s: no such method", classPath.c_str(),
                                          method.c_str(), signature.c_str()));
        return result;
    }
    result.found = true;
    JniValue value = handler(args);
    if (sig->returns != 'V' && JniSignature::kindOf(value) == sig->returns) {
        result.value = std::move(value);
    }
    return result;
}

}  // namespace engine
