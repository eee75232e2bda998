// Settings of the build: server base URLs, access keys, the id salt, leaderboard, achievement and
// ad-spot ids, page URLs. Defaults live with the code that names each setting; a settings file
// shipped with the resources and the environment override them.
#pragma once

#include <map>
#include <string>

class GameSettings {
  public:
    // The value of `key`: from the environment variable DP_SETTING_<KEY> (dots and dashes become
    // underscores, letters upper case), else from the loaded settings file, else `fallback`.
    static std::string get(const std::string& key, const std::string& fallback);

    // Loads a flat JSON object of string values (numbers and booleans are kept as their text);
    // `sourceName` names the file in errors. Bad text logs one error and keeps what was loaded.
    static bool loadFromText(const std::string& jsonText, const std::string& sourceName);
    // Loads the settings file shipped with the resources, found through the search paths. A
    // missing or bad file logs one error and keeps the built-in values.
    static constexpr const char* SHIPPED_FILE = "settings.json";
    static bool loadFromFile(const std::string& fileName = SHIPPED_FILE);
    static void set(const std::string& key, const std::string& value);
    static void clear();

    static std::string environmentName(const std::string& key);

  private:
    static std::map<std::string, std::string>& values();
};
