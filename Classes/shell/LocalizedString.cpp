// The localized-string lookup and its lazily read table.
#include "Classes/shell/LocalizedString.h"

#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/StringTable.h"
#include "engine/base/Log.h"
#include "engine/base/PerThread.h"
#include "engine/io/FileUtils.h"

namespace {

StringTable& sharedTable() {
    // Per thread, as the language it is read for.
    return engine::perThread<StringTable>();
}

// A missing table makes every lookup retry; say so once, not once per label.
bool& reportedMissing() {
    // perThread is asked by type alone, so this local struct keeps the flag apart from other
    // per-thread bools.
    struct Reported {
        bool value = false;
    };
    return engine::perThread<Reported>().value;
}

}  // namespace

const StringTable& LocalizedStrings::table() {
    return sharedTable();
}

std::string LocalizedStrings::fileName() {
    return DeviceLanguage::isJapanese() ? "Localized_ja" : "Localized_en";
}

bool LocalizedStrings::ensureLoaded() {
    StringTable& table = sharedTable();
    // A filled table is kept even if the device language changes later; only reset() makes the
    // next lookup choose a file again.
    if (!table.empty()) return true;

    const std::string name = fileName();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(name);
    std::string text = path.empty() ? std::string() : files->getStringFromFile(path);
    if (!text.empty()) table.addFromText(text, path);
    // A file that is not found and one without entries both end here with an empty table. The flag
    // stays set until reset(), so later retries are silent.
    if (table.empty() && !reportedMissing()) {
        reportedMissing() = true;
        engine::logError("%s: string table %s; texts are shown as their keys",
                         path.empty() ? name.c_str() : path.c_str(),
                         path.empty() ? "not found" : "has no entries");
    }
    return !table.empty();
}

// Clearing the flag with the table lets a failed reload be logged once more.
void LocalizedStrings::reset() {
    sharedTable().clear();
    reportedMissing() = false;
}

// A null key gives an empty string, so callers can use the result without a null check.
const char* localizedString(const char* key, const char* /*comment*/) {
    if (!key) return "";
    if (!LocalizedStrings::ensureLoaded()) return key;
    const std::string* text = sharedTable().find(key);
    return text ? text->c_str() : key;
}
