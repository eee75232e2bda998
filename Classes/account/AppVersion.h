// Application version names ("1.10.0") compared the way people read them: part by part, as
// numbers.
#pragma once

#include <optional>
#include <string>
#include <vector>

class AppVersion {
  public:
    // The dot-separated parts as numbers; nullopt for an empty text, an empty part, anything but
    // digits, or a part too long to be a version number.
    static std::optional<std::vector<long>> parse(const std::string& text);
    // True when `app` is older than `minimum`. A missing part counts as 0 ("1.2" = "1.2.0");
    // when either text does not parse the answer is false: nobody is locked out on a typo.
    static bool isOlder(const std::string& app, const std::string& minimum);
};
