// MyUserDefault over the engine's key-value store.
#include "Classes/shell/MyUserDefault.h"

#include "engine/io/KeyValueStore.h"

// Forwards typed reads, writes and upkeep calls to the engine's one key-value store. The object
// holds no fields and caches nothing: each call fetches the store through store(), so a read asks
// the store itself and not a copy kept here. Reads with and without a default go to separate store
// overloads, which decide what a missing key gives. Setters pass back the store's own success
// flag, while a lasting save problem is collected separately through takeSaveProblem.
MyUserDefault* MyUserDefault::getInstance() {
    static MyUserDefault instance;
    return &instance;
}

// Static, so the const methods hasKey and canSave can still reach the store as a non-const object.
engine::KeyValueStore& MyUserDefault::store() {
    return *engine::KeyValueStore::getInstance();
}

bool MyUserDefault::getBoolForKey(const std::string& key) {
    return store().getBoolForKey(key);
}
bool MyUserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    return store().getBoolForKey(key, defaultValue);
}
int MyUserDefault::getIntegerForKey(const std::string& key) {
    return store().getIntegerForKey(key);
}
int MyUserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    return store().getIntegerForKey(key, defaultValue);
}
float MyUserDefault::getFloatForKey(const std::string& key) {
    return store().getFloatForKey(key);
}
float MyUserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    return store().getFloatForKey(key, defaultValue);
}
double MyUserDefault::getDoubleForKey(const std::string& key) {
    return store().getDoubleForKey(key);
}
double MyUserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    return store().getDoubleForKey(key, defaultValue);
}
std::string MyUserDefault::getStringForKey(const std::string& key) {
    return store().getStringForKey(key);
}
std::string MyUserDefault::getStringForKey(const std::string& key,
                                           const std::string& defaultValue) {
    return store().getStringForKey(key, defaultValue);
}

bool MyUserDefault::setBoolForKey(const std::string& key, bool value) {
    return store().setBoolForKey(key, value);
}
bool MyUserDefault::setIntegerForKey(const std::string& key, int value) {
    return store().setIntegerForKey(key, value);
}
bool MyUserDefault::setFloatForKey(const std::string& key, float value) {
    return store().setFloatForKey(key, value);
}
bool MyUserDefault::setDoubleForKey(const std::string& key, double value) {
    return store().setDoubleForKey(key, value);
}
bool MyUserDefault::setStringForKey(const std::string& key, const std::string& value) {
    return store().setStringForKey(key, value);
}

bool MyUserDefault::hasKey(const std::string& key) const {
    return store().hasKey(key);
}
void MyUserDefault::deleteValueForKey(const std::string& key) {
    store().deleteValueForKey(key);
}

void MyUserDefault::synchronize() {
    store().flush();
}

// The problem is taken out of the store before `reason` is looked at, so a caller passing null
// uses up the report too. With no problem waiting, the answer is false and `reason` keeps its old
// text.
bool MyUserDefault::takeSaveProblem(std::string* reason) {
    std::optional<engine::KeyValueStore::Problem> problem = store().takeProblem();
    if (!problem) return false;
    if (reason) *reason = problem->reason;
    return true;
}

bool MyUserDefault::canSave() const {
    return store().canSave();
}
