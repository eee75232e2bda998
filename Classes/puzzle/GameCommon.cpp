// The names and descriptions of the special pieces, looked up once and kept for the process.
#include "Classes/puzzle/GameCommon.h"

#include <map>

#include "Classes/shell/LocalizedString.h"

namespace GameCommon::GameConst {

namespace {

// Looks up the texts of special pieces by type number in a table built at the first request. The
// function-local static is initialised once, so the texts keep the language that localizedString()
// gave at that moment, even if the language changes later.
std::map<int, std::pair<std::string, std::string>>& pieceInfoTable() {
    static std::map<int, std::pair<std::string, std::string>> table = [] {
        struct Row {
            int type;
            const char* name;
            const char* description;
        };
        static const Row rows[] = {
            {-6, "ボム", "周りのバルーンを消せるよ！"},
            {-7, "ライにゃん", "周りの品物をお片づけ！"},
            {-8, "ハテにゃん", "１種類の品物をお片づけ！"},
            {-4, "底辺消し", "下１列を消します。"},
            {-3, "飛行機", "横１列のバルーンを消せるよ！"},
            {-5, "タテにゃん", "タテ１列の品物をお片づけ！"},
            {-9, "ダーツ(V)", "V字型にバルーンを消せるよ！"},
            {-10, "イロにゃん", "周りの品物を色替え！"},
        };
        std::map<int, std::pair<std::string, std::string>> built;
        for (const Row& row : rows) {
            built[row.type] = {localizedString(row.name), localizedString(row.description)};
        }
        return built;
    }();
    return table;
}

}  // namespace

std::pair<std::string, std::string> getPieceInfo(int type) {
    // The lookup adds an entry of two empty strings for an unknown type, so the table cannot be
    // const. The caller gets its own copy of the pair.
    return pieceInfoTable()[type];
}

}  // namespace GameCommon::GameConst
