// String tables ("key" = "text"; lines): every input gives a table, every entry a lookup.
#include "Classes/shell/StringTable.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    StringTable table;
    const size_t added = table.addFromText(fuzz::bytesOf(data, size), "Localized_fuzz");
    FUZZ_CHECK(added == table.size(), "count differs from the table");
    for (const auto& [key, text] : table.entries()) {
        const std::string* found = table.find(key);
        FUZZ_CHECK(found && *found == text, key);
    }
    fuzz::takeErrorCount();
    return 0;
}
