// The player's options and their stored switches.
#include "Classes/shell/GameOptions.h"

#include "Classes/shell/MyUserDefault.h"
#include "engine/base/PerThread.h"

GameOptions* GameOptions::getInstance() {
    // One per thread, over that thread's store; lives as long as its thread and its own
    // reference is never released.
    struct Loaded {
        GameOptions options;
        Loaded() { options.load(); }
    };
    return &engine::perThread<Loaded>().options;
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
