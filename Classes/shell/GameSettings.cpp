// Build settings with environment and file overrides.
#include "Classes/shell/GameSettings.h"

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/JsonReader.h"

// The one table behind loading, set, clear and get. Being a function-local static, it is built on
// first use, so no caller can reach it too early. Environment overrides are never copied into it.
std::map<std::string, std::string>& GameSettings::values() {
    static std::map<std::string, std::string> v;
    return v;
}

// "pages.baseUrl" becomes "DP_SETTING_PAGES_BASEURL". Keys that differ only in case or punctuation
// share one variable. The casts keep negative char values out of isalnum and toupper, where they
// would be undefined.
std::string GameSettings::environmentName(const std::string& key) {
    std::string name = "DP_SETTING_";
    for (char c : key) {
        name += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                    : '_';
    }
    return name;
}

std::string GameSettings::get(const std::string& key, const std::string& fallback) {
    // Looked up on each call, so clear() does not remove an override, and a variable set to empty
    // text still wins over the file.
    if (const char* env = std::getenv(environmentName(key).c_str())) return env;
    auto it = values().find(key);
    return it == values().end() ? fallback : it->second;
}

// Merges into the table: a key already there is overwritten, the others stay. A bad entry is
// skipped alone and the load still returns true.
bool GameSettings::loadFromText(const std::string& jsonText, const std::string& sourceName) {
    std::optional<nlohmann::json> doc = engine::readJson(jsonText, sourceName);
    if (!doc || !doc->is_object()) {
        engine::logError("%s: settings are not a JSON object; using the built-in values",
                         sourceName.c_str());
        return false;
    }
    for (const auto& [key, value] : doc->items()) {
        if (value.is_string()) {
            values()[key] = value.get<std::string>();
        } else if (value.is_number() || value.is_boolean()) {
            // The JSON text is stored: 8380 as "8380", true as "true".
            values()[key] = value.dump();
        } else {
            engine::logError("%s: setting \"%s\" is not a string, number or boolean; ignored",
                             sourceName.c_str(), key.c_str());
        }
    }
    return true;
}

bool GameSettings::loadFromFile(const std::string& fileName) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fileName);
    if (path.empty()) {
        engine::logError("%s: settings file not found; using the built-in values",
                         fileName.c_str());
        return false;
    }
    return loadFromText(files->getStringFromFile(path), path);
}

void GameSettings::set(const std::string& key, const std::string& value) {
    values()[key] = value;
}

void GameSettings::clear() {
    values().clear();
}
