// One language's string table: the key -> text pairs of a "Localized_xx" file, in the format the
// translators edit ("key" = "value"; one a line; a line starting with "//" or "/*" is a comment).
#pragma once

#include <map>
#include <string>

class StringTable {
  public:
    // Adds the entries of `text` (the whole file); a key already present keeps its first text.
    // `sourceName` names the file in the messages about lines that cannot be read.
    // Returns the number of entries added.
    size_t addFromText(const std::string& text, const std::string& sourceName);

    // The text for `key`, or nullptr when the table has none.
    const std::string* find(const std::string& key) const;

    bool empty() const { return mEntries.empty(); }
    size_t size() const { return mEntries.size(); }
    void clear() { mEntries.clear(); }
    const std::map<std::string, std::string>& entries() const { return mEntries; }

  private:
    std::map<std::string, std::string> mEntries;
};
