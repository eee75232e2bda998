// The one lookup every text shown to the player goes through: the string table of the device
// language ("Localized_ja" for Japanese, "Localized_en" for every other language).
#pragma once

#include <string>

class StringTable;

// The text for `key` in the device language, or `key` itself when the table has none (or when
// there is no table). `comment` documents the key at the call site and is not used. Text from
// the table stays valid for the process; a returned key is valid as long as the caller's string.
const char* localizedString(const char* key, const char* comment = nullptr);

// The process-wide table behind localizedString. It is read lazily from the file of the language
// seen at the first lookup and kept while it holds an entry; an empty table is read again by the
// next lookup.
class LocalizedStrings {
  public:
    static const StringTable& table();
    // "Localized_ja" when the device language is Japanese, else "Localized_en".
    static std::string fileName();
    // Reads the table now if it is empty; true when it then holds entries.
    static bool ensureLoaded();
    // Forgets the table (tests, or a language forced before the first screen).
    static void reset();
};
