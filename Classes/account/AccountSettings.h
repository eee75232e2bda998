// The account's settings check: the server keys and the id salt are settings of the build, and a
// release must not go out with the values written in the code.
#pragma once

#include <string>
#include <vector>

class AccountSettings {
  public:
    // The settings that a release must set itself.
    static const std::vector<std::string>& requiredKeys();
    // The ones the loaded settings and the environment leave at the built-in value.
    static std::vector<std::string> missingKeys();
    // In a release build (NDEBUG), logs one warning for the whole process when any is missing.
    // Answers whether it warned now.
    static bool warnOnceIfBuiltInKeys();
    // Warns (once) whatever the build type; the release check calls it.
    static bool warnOnce(const std::vector<std::string>& missing);
    // Lets the next call warn again (tests).
    static void resetWarning();
};
