// One warning when a release build would talk to the server with the keys written in the code.
#include "Classes/account/AccountSettings.h"

#include "Classes/shell/GameSettings.h"
#include "engine/base/Log.h"

namespace {
bool sWarned = false;
}

const std::vector<std::string>& AccountSettings::requiredKeys() {
    static const std::vector<std::string> keys = {"wapi.accessKey", "ranking.accessKey",
                                                  "user.idSalt"};
    return keys;
}

std::vector<std::string> AccountSettings::missingKeys() {
    std::vector<std::string> missing;
    for (const std::string& key : requiredKeys()) {
        // No fallback: only a value from the settings file or the environment counts.
        if (GameSettings::get(key, "").empty()) missing.push_back(key);
    }
    return missing;
}

bool AccountSettings::warnOnce(const std::vector<std::string>& missing) {
    if (sWarned || missing.empty()) return false;
    sWarned = true;
    std::string names;
    for (const std::string& key : missing) names += (names.empty() ? "" : ", ") + key;
    // A warning, not an error: the game works (against the reference server's keys).
    engine::logInfo(
        "warning: settings: %s not set; this build uses the keys built into the code, which a "
        "release must not ship (set them in the settings file)",
        names.c_str());
    return true;
}

bool AccountSettings::warnOnceIfBuiltInKeys() {
#ifdef NDEBUG
    return warnOnce(missingKeys());
#else
    return false;
#endif
}

void AccountSettings::resetWarning() {
    sWarned = false;
}
