// MyUserDefault over the engine's key-value store.
#include "Classes/shell/MyUserDefault.h"

#include "engine/io/KeyValueStore.h"

MyUserDefault* MyUserDefault::getInstance() {
    static MyUserDefault instance;
    return &instance;
}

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

void MyUserDefault::setBoolForKey(const std::string& key, bool value) {
    store().setBoolForKey(key, value);
}
void MyUserDefault::setIntegerForKey(const std::string& key, int value) {
    store().setIntegerForKey(key, value);
}
void MyUserDefault::setFloatForKey(const std::string& key, float value) {
    store().setFloatForKey(key, value);
}
void MyUserDefault::setDoubleForKey(const std::string& key, double value) {
    store().setDoubleForKey(key, value);
}
void MyUserDefault::setStringForKey(const std::string& key, const std::string& value) {
    store().setStringForKey(key, value);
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
