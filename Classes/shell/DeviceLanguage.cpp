// The device language from the locale environment, with a force for the desktop and tests.
#include "Classes/shell/DeviceLanguage.h"
#include "engine/base/PerThread.h"

#include <cctype>
#include <cstdlib>

std::string& DeviceLanguage::forced() {
    // Per thread: headless games side by side may each play in their own language.
    struct Forced {
        std::string language;
    };
    return engine::perThread<Forced>().language;
}

std::string DeviceLanguage::languageOfLocale(const std::string& locale) {
    // LANGUAGE holds a priority list ("ja:en"); the first entry is the one the user wants.
    std::string first = locale.substr(0, locale.find(':'));
    std::string language;
    for (char c : first) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        if (!std::isalpha(static_cast<unsigned char>(c))) return "";
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (language.size() < 2 || language.size() > 3) return "";
    // "C" and "POSIX" name no language (the first is too short already).
    if (language == "posix") return "";
    return language;
}

std::string DeviceLanguage::fromEnvironment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string language = languageOfLocale(value);
        if (!language.empty()) return language;
    }
    return "";
}

std::string DeviceLanguage::code() {
    if (!forced().empty()) return forced();
    std::string language = fromEnvironment();
    return language.empty() ? "en" : language;
}

void DeviceLanguage::force(const std::string& locale) {
    forced() = locale.empty() ? "" : languageOfLocale(locale);
    if (!locale.empty() && forced().empty()) forced() = "en";
}
