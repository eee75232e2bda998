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

    // True when the value reached the disk; false (logged) when it lives for this run only.
    bool setBoolForKey(const std::string& key, bool value);
    bool setIntegerForKey(const std::string& key, int value);
    bool setFloatForKey(const std::string& key, float value);
    bool setDoubleForKey(const std::string& key, double value);
    bool setStringForKey(const std::string& key, const std::string& value);

    bool hasKey(const std::string& key) const;
    void deleteValueForKey(const std::string& key);

    // Every set is already on disk; this folds the store's log into its file (launch and
    // background).
    void synchronize();

    // True once when the player's progress cannot be saved (a read-only or full disk: what was
    // stored is still read) or could not be read at all, and the player has not been told yet;
    // the game then shows its error popup. `reason` gets the logged reason.
    bool takeSaveProblem(std::string* reason = nullptr);
    // True while sets reach the disk.
    bool canSave() const;

  private:
    MyUserDefault() = default;
    static engine::KeyValueStore& store();
};
