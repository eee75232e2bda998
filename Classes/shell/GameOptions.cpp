// The player's options and their stored switches.
#include "Classes/shell/GameOptions.h"

#include "Classes/shell/MyUserDefault.h"

GameOptions* GameOptions::getInstance() {
    // Lives for the process; its own reference is never released.
    static GameOptions instance;
    static bool loaded = (instance.load(), true);
    (void)loaded;
    return &instance;
}

void GameOptions::load() {
    volume = DEFAULT_VOLUME;
    MyUserDefault* store = MyUserDefault::getInstance();
    soundEnabled = store->getBoolForKey(KEY_SOUND_ENABLED, true);
    bgmEnabled = store->getBoolForKey(KEY_BGM_ENABLED, true);
    notificationEnabled = store->getBoolForKey(KEY_NOTIFICATION_ENABLED, true);
    ghost = store->getBoolForKey(KEY_GHOST, false);
}

void GameOptions::save() {
    MyUserDefault* store = MyUserDefault::getInstance();
    store->setBoolForKey(KEY_SOUND_ENABLED, soundEnabled);
    store->setBoolForKey(KEY_BGM_ENABLED, bgmEnabled);
    store->setBoolForKey(KEY_NOTIFICATION_ENABLED, notificationEnabled);
    store->setBoolForKey(KEY_GHOST, ghost);
}
