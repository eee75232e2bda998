// The game's one persistent store of progress, account, life, item and option values: a
// singleton over the engine's key-value store (which commits every set).
#pragma once

#include <string>

namespace engine {
class KeyValueStore;
}

class MyUserDefault {
  public:
    // Created on first use, kept for the process.
    static MyUserDefault* getInstance();

    // Without a default a missing key reads as false, 0 or "".
    bool getBoolForKey(const std::string& key);
    bool getBoolForKey(const std::string& key, bool defaultValue);
    int getIntegerForKey(const std::string& key);
    int getIntegerForKey(const std::string& key, int defaultValue);
    float getFloatForKey(const std::string& key);
    float getFloatForKey(const std::string& key, float defaultValue);
    double getDoubleForKey(const std::string& key);
    double getDoubleForKey(const std::string& key, double defaultValue);
    std::string getStringForKey(const std::string& key);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue);

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    void setDoubleForKey(const std::string& key, double value);
    void setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    void deleteValueForKey(const std::string& key);

    // Every set is already on disk; this folds the store's log into its file (launch and
    // background).
    void synchronize();

  private:
    MyUserDefault() = default;
    static engine::KeyValueStore& store();
};
