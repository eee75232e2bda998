// The owned items' text form as read from the server: pieces of unknown types and negative
// counts are skipped and counts past the most a player can own are cut, each logged; and what
// may not be done while the items are not loaded.
#include <gtest/gtest.h>

#include "Classes/account/GameUser.h"
#include "tests/unit/account/AccountTestSupport.h"

using accounttest::AccountTest;

namespace {

using ItemRules = AccountTest;

TEST_F(ItemRules, PiecesOutsideTheGamesTypesAndCountsAreSkippedOrCut) {
    struct Case {
        const char* text;
        int type;
        int count;  // -1: no record of `type`
        bool logged;
    };
    const Case cases[] = {
        {"8_-2_0_1,", -2, 1, false},     {"8_-10_0_0,", -10, 0, false},
        {"8_-1_0_1,", -1, -1, true},     {"8_-11_0_3,", -11, -1, true},
        {"8_0_0_3,", 0, -1, true},       {"8_-6_0_-1,", -6, -1, true},
        {"8_-6_0_1000,", -6, 999, true}, {"8_-6_0_2147483647,", -6, 999, true},
        {"8_-6_0_999,", -6, 999, false},
    };
    for (const Case& c : cases) {
        const size_t before = errors().size();
        GameUser::ItemMap items = GameUser::stringToItems(c.text);
        if (c.count < 0) {
            EXPECT_EQ(items.count(c.type), 0u) << c.text;
        } else {
            ASSERT_EQ(items.count(c.type), 1u) << c.text;
            EXPECT_EQ(items[c.type].count, c.count) << c.text;
        }
        EXPECT_EQ(errors().size() > before, c.logged) << c.text;
    }
    // A bad piece does not spoil the good ones around it.
    GameUser::ItemMap mixed = GameUser::stringToItems("8_-3_0_2,8_-40_0_1,8_-4_0_-7,8_-5_0_1,");
    EXPECT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[-3].count, 2);
    EXPECT_EQ(mixed[-5].count, 1);
}

TEST_F(ItemRules, NothingIsSpentAddedOrSavedWhileTheItemsAreNotLoaded) {
    GameUser* u = user();
    u->userId = "someone";
    u->ownItems = GameUser::stringToItems("8_-5_0_2,");
    for (bool busy : {false, true}) {
        u->itemsNotLoaded = !busy;
        u->itemsBusy = busy;
        int refused = 0;
        u->useOwnItem({8, -5, 0, 1}, [&](bool ok) { refused += !ok; });
        u->addOwnItems({{8, -5, 0, 1}}, [&](bool ok) { refused += !ok; });
        u->saveOwnItem([&](bool ok) { refused += !ok; });
        EXPECT_EQ(refused, 3) << (busy ? "busy" : "not loaded");
        EXPECT_EQ(u->ownItems[-5].count, 2);
    }
    // Loaded, but none of that kind left: refused, nothing sent.
    u->itemsNotLoaded = false;
    u->itemsBusy = false;
    u->ownItems = GameUser::stringToItems("8_-5_0_0,");
    bool answer = true;
    u->useOwnItem({8, -5, 0, 1}, [&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(u->ownItems[-5].count, 0);
}

}  // namespace
