// Checks the string tables shipped in resources/Published-iOS against every text key the game can
// look up: each key present in both languages, well-formed lines, and templates whose "%d"
// placeholders still match what the code fills in.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/puzzle/GameCommon.h"
#include "Classes/puzzle/rules/GameStage.h"
#include "Classes/puzzle/rules/StageCatalog.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/StringTable.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "tests/unit/LogRecorder.h"

namespace {

namespace fs = std::filesystem;
using DropPiece::GameConst::GameStage;

const char* const LANGUAGES[] = {"ja", "en"};

std::string sourceDir() {
    const char* root = std::getenv("DP_SOURCE_DIR");
    return root ? root : ".";
}

std::string resourcesDir() {
    return sourceDir() + "/resources";
}

using ErrorLog = LogRecorder;

// The printf conversions of a text in order ("%d", "%s", "%5.2f", ...); "%%" is not one.
std::vector<std::string> placeholders(const std::string& text) {
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        found.push_back(text.substr(i, end + 1 - i));
        i = end;
    }
    return found;
}

bool isAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Where a key is asked for, and the placeholders its texts must carry.
struct KeyUse {
    std::string where;
    std::vector<std::string> placeholders;
};
using KeyUses = std::map<std::string, KeyUse>;

void addKey(KeyUses& keys, const std::string& key, const std::string& where) {
    if (key.empty()) return;
    keys.emplace(key, KeyUse{where, placeholders(key)});
}

// Every key the stage catalogue looks up: titles, mission templates, the tutorial's texts and
// the default record's texts (modes outside the catalogue).
void collectCatalogue(KeyUses& keys) {
    std::string where;
    const DropPiece::GameConst::TextLookup record = [&](const std::string& key) {
        addKey(keys, key, where);
        return key;
    };
    for (int mode = DropPiece::GameConst::GAME_INDEX_TUTORIAL;
         mode <= DropPiece::GameConst::GAME_INDEX_RELAX; ++mode) {
        for (int index = 0; index < DropPiece::GameConst::getStageCount(mode); ++index) {
            for (bool shortScreen : {false, true}) {
                where = "stage " + std::to_string(mode) + "/" + std::to_string(index);
                GameStage stage =
                    DropPiece::GameConst::getStageForGame(mode, index, record, shortScreen);
                // The steps must have come through the lookup too, or they are never translated.
                for (const auto& step : stage.tutorialSteps) {
                    EXPECT_TRUE(keys.count(step.text)) << where << ": " << step.text;
                }
            }
        }
    }
    where = "default stage record";
    GameStage fallback(record);
    EXPECT_FALSE(fallback.title.empty());
}

// The special pieces' names and descriptions. The table keeps what the first call looked up, so
// this must run while no string table can be found: the texts are then the keys themselves.
void collectPieceInfo(KeyUses& keys) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string root = files->getResourceRoot();
    const std::vector<std::string> paths = files->getSearchPaths();
    {
        ErrorLog quiet;  // "string table not found" is expected here
        files->setResourceRoot(::testing::TempDir() + "/strings-tests-no-tables");
        files->setSearchPaths({});
        LocalizedStrings::reset();
        EXPECT_STREQ(localizedString("ボム"), "ボム");
        ASSERT_TRUE(LocalizedStrings::table().empty()) << "piece texts would be translations";
        for (int type = -21; type <= 0; ++type) {
            const auto [name, description] = GameCommon::GameConst::getPieceInfo(type);
            addKey(keys, name, "name of piece " + std::to_string(type));
            addKey(keys, description, "description of piece " + std::to_string(type));
        }
    }
    files->setResourceRoot(root);
    files->setSearchPaths(paths);
    LocalizedStrings::reset();
}

void collectLayoutNode(const nlohmann::ordered_json& node, const std::string& file, KeyUses& keys,
                       int& labels) {
    if (!node.is_object()) return;
    const std::string kind = node.value("kind", std::string("node"));
    if (kind == "label") {
        ++labels;
        if (node.contains("text") && node["text"].is_string()) {
            addKey(keys, node["text"].get<std::string>(), file + " label");
        }
    }
    if (kind == "button" && node.contains("title")) {
        const auto& title = node["title"];
        if (title.is_string()) addKey(keys, title.get<std::string>(), file + " button");
        if (title.is_object()) {
            for (const auto& state : title.items()) {
                if (state.value().is_string()) {
                    addKey(keys, state.value().get<std::string>(), file + " button");
                }
            }
        }
    }
    if (node.contains("children") && node["children"].is_array()) {
        for (const auto& child : node["children"]) collectLayoutNode(child, file, keys, labels);
    }
}

// Label and button texts of every layout: localizeStringAndFont looks each one up as a key.
void collectLayouts(KeyUses& keys) {
    int labels = 0;
    for (const auto& entry : fs::directory_iterator(resourcesDir() + "/Published-iOS")) {
        if (entry.path().extension() != ".json") continue;
        auto doc = nlohmann::ordered_json::parse(std::ifstream(entry.path()), nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << entry.path();
        if (!doc.is_object() || !doc.contains("kind")) continue;  // not a layout
        collectLayoutNode(doc, entry.path().filename().string(), keys, labels);
    }
    // The play layout has labels; finding none means the walk above no longer reads layouts.
    EXPECT_GT(labels, 0);
}

// Keys that screens and services pass to localizedString as literals: there is no API that
// lists them. The formats among them carry the placeholders their callers fill.
void addNamedKeys(KeyUses& keys) {
    const std::pair<const char*, std::vector<std::string>> named[] = {
        {"Leaderboards", {}},
        {"Achievements", {}},
        {"アプリ終了", {}},
        {"キャンセル", {}},
        {"SNS Initial Text TOP", {}},
        {"SNS Initial Text Game Result", {"%d"}},  // the score
        {"スタミニャが回復したニャー！まってるニャ～", {}},
        {"スタミニャ＋%d", {"%d"}},
        {"ニックネームを入力してください。", {}},
    };
    for (const auto& [key, formats] : named) keys[key] = KeyUse{"screens", formats};
}

const KeyUses& gameKeys() {
    static const KeyUses keys = [] {
        KeyUses all;
        collectPieceInfo(all);  // first: before any table is read in this process
        collectCatalogue(all);
        collectLayouts(all);
        addNamedKeys(all);
        return all;
    }();
    return keys;
}

// The table of a language as the game reads it: through FileUtils and localizedString's loader.
struct LoadedTable {
    std::map<std::string, std::string> entries;
    std::vector<std::string> errors;
    std::string text;  // the file as shipped
};

const LoadedTable& loadedTable(const std::string& language) {
    static std::map<std::string, LoadedTable> loaded;
    auto it = loaded.find(language);
    if (it != loaded.end()) return it->second;

    LoadedTable table;
    {
        ErrorLog log;
        DeviceLanguage::force(language);
        LocalizedStrings::reset();
        LocalizedStrings::ensureLoaded();
        table.entries = LocalizedStrings::table().entries();
        table.errors = log.errors;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    table.text = files->getStringFromFile(files->fullPathForFilename(LocalizedStrings::fileName()));
    DeviceLanguage::force("");
    LocalizedStrings::reset();
    return loaded.emplace(language, std::move(table)).first->second;
}

class GameTextTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        gameKeys();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->setResourceRoot(resourcesDir());
        files->setSearchPaths({"Published-iOS"});
    }
};

TEST_F(GameTextTables, EveryLineReadsCleanly) {
    for (const char* language : LANGUAGES) {
        SCOPED_TRACE(language);
        const LoadedTable& table = loadedTable(language);
        ASSERT_FALSE(table.entries.empty()) << "Localized_" << language << " not read";
        EXPECT_TRUE(table.errors.empty()) << table.errors.front();

        // The reader forgives a lot (a stray space before ";" stays in the text, a carriage
        // return keeps the ";" and quote in it); shipped lines are held to the exact form, and
        // a key written twice would silently lose its second text.
        std::set<std::string> seen;
        std::istringstream lines(table.text);
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            if (line.empty() || line.find("/*") != std::string::npos) continue;
            const bool wellFormed = line.size() > 7 && line.front() == '"' &&
                                    line.compare(line.size() - 2, 2, "\";") == 0 &&
                                    line.find("\" = \"") != std::string::npos &&
                                    line.find("//") == std::string::npos &&
                                    line.find("*/") == std::string::npos;
            EXPECT_TRUE(wellFormed) << "line " << number << ": " << line;
            const std::string key = line.substr(1, line.find("\" = \"") - 1);
            EXPECT_TRUE(seen.insert(key).second) << "line " << number << ": key again: " << key;
        }
        EXPECT_EQ(seen.size(), table.entries.size());
    }
}

TEST_F(GameTextTables, HoldEveryKeyTheGameAsksFor) {
    const KeyUses& keys = gameKeys();
    // Pieces, stage titles, missions, tutorial, default record, named keys at the least.
    ASSERT_GE(keys.size(), 16u + 15u + 6u + 4u + 2u + 9u);
    for (const char* language : LANGUAGES) {
        const LoadedTable& table = loadedTable(language);
        for (const auto& [key, use] : keys) {
            EXPECT_TRUE(table.entries.count(key))
                << "Localized_" << language << " lacks \"" << key << "\" (" << use.where << ")";
        }
    }
}

TEST_F(GameTextTables, BothLanguagesHaveTheSameKeys) {
    const auto& ja = loadedTable("ja").entries;
    const auto& en = loadedTable("en").entries;
    for (const auto& [key, text] : ja) EXPECT_TRUE(en.count(key)) << "only in ja: " << key;
    for (const auto& [key, text] : en) EXPECT_TRUE(ja.count(key)) << "only in en: " << key;
}

TEST_F(GameTextTables, TextsKeepTheirPlaceholders) {
    for (const char* language : LANGUAGES) {
        const LoadedTable& table = loadedTable(language);
        for (const auto& [key, use] : gameKeys()) {
            auto it = table.entries.find(key);
            if (it == table.entries.end()) continue;  // reported by HoldEveryKeyTheGameAsksFor
            EXPECT_EQ(placeholders(it->second), use.placeholders)
                << language << ": \"" << key << "\" -> \"" << it->second << "\"";
        }
    }
}

TEST_F(GameTextTables, StageTextsFillWithTheRealTables) {
    for (const char* language : LANGUAGES) {
        const LoadedTable& table = loadedTable(language);
        const DropPiece::GameConst::TextLookup lookup = [&](const std::string& key) {
            auto it = table.entries.find(key);
            return it == table.entries.end() ? key : it->second;
        };
        for (int mode = DropPiece::GameConst::GAME_INDEX_TUTORIAL;
             mode <= DropPiece::GameConst::GAME_INDEX_RELAX; ++mode) {
            for (int index = 0; index < DropPiece::GameConst::getStageCount(mode); ++index) {
                ErrorLog log;
                GameStage stage = DropPiece::GameConst::getStageForGame(mode, index, lookup);
                SCOPED_TRACE(std::string(language) + " stage " + std::to_string(mode) + "/" +
                             std::to_string(index));
                EXPECT_TRUE(log.errors.empty()) << log.errors.front();
                EXPECT_FALSE(stage.title.empty());
                EXPECT_EQ(stage.description.find('%'), std::string::npos) << stage.description;
            }
        }
    }
}

TEST_F(GameTextTables, JapaneseKeepsTheSourceTextsAndEnglishTranslatesThem) {
    const auto& ja = loadedTable("ja").entries;
    const auto& en = loadedTable("en").entries;
    for (const auto& [key, text] : ja) {
        // A Japanese key is the Japanese text; an edit to one side only is a typo.
        if (!isAscii(key)) {
            EXPECT_EQ(text, key) << "ja: \"" << key << "\"";
        }
        EXPECT_FALSE(text.empty()) << "ja: \"" << key << "\"";
    }
    for (const auto& [key, text] : en) {
        EXPECT_TRUE(isAscii(text)) << "en: untranslated text for \"" << key << "\": " << text;
        EXPECT_FALSE(text.empty()) << "en: \"" << key << "\"";
    }
}

}  // namespace
