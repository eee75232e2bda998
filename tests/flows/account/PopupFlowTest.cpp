// The account's popups where the flows open them, against the real reference server: the
// nickname entry (a suggested name, Japanese, emoji, a name past the limit, an empty one), the
// got-life popup of a daily present, the no-life countdown and the lost-life question.
#include <chrono>
#include <memory>
#include <ostream>

#include "Classes/account/DailyBonusScene.h"
#include "Classes/account/GotLifeScene.h"
#include "Classes/account/LostLifeScene.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/NicknameScene.h"
#include "Classes/account/NoLifeScene.h"
#include "Classes/shell/ErrorScene.h"
#include "Classes/shell/GameSettings.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "Classes/shell/Toast.h"
#include "engine/core/Director.h"
#include "engine/ui/Label.h"
#include "tests/flows/account/AccountFlowFixture.h"
#include "tests/flows/account/FaultyServer.h"

using accountflow::AccountFlowTest;
using accountflow::FaultyServer;

namespace {

// Runs account popups on the running scene and checks them by tapping their buttons and letting
// time pass. open() attaches and loads a popup for the tests, and registerTyped() builds on it to
// take a nickname from the keyboard to a finished registration. The outcome is then read from the
// popup, the user object and the server's request list. The parameterized fixture below reuses
// these helpers to put a stopped or faulty server behind the same popup.
class PopupFlowTest : public AccountFlowTest {
  protected:
    template <class T>
    T* open() {
        T* popup = T::createLayer();
        // ASSERT macros need a void function, so a failed creation is recorded here and handed
        // back as null for the caller to check.
        EXPECT_NE(popup, nullptr);
        if (!popup) return nullptr;
        // The popup joins the running scene before onLoad() is called, and 0.3 s pass before the
        // caller may read or tap it.
        MyHelpers::addPopupLayer(engine::Director::getInstance()->getRunningScene(), popup);
        popup->onLoad();
        advance(0.3f);
        return popup;
    }
    // Whether a toast is on the running scene.
    static bool toastShown() {
        // Only direct children of the scene are searched, by type.
        for (engine::Node* child :
             engine::Director::getInstance()->getRunningScene()->getChildren()) {
            if (dynamic_cast<Toast*>(child)) return true;
        }
        return false;
    }
    // Registers `typed` through the nickname popup; the nickname the server stored.
    std::string registerTyped(const std::string& typed) {
        NicknameScene* popup = open<NicknameScene>();
        if (!popup || !popup->getEditBox()) {
            ADD_FAILURE() << "no nickname popup with its edit box";
            return "";
        }
        engine::EditBox* box = popup->getEditBox();
        // rfind() limited to position 0 gives 0 only when the text begins with "user", so the rest
        // of the suggested name may vary.
        EXPECT_EQ(box->getText().rfind("user", 0), 0u) << box->getText();
        // The suggestion is deleted until the box is empty, so that only the typed text counts
        // towards the length.
        box->openKeyboard();
        while (!box->getText().empty()) box->deleteBackward();
        box->insertText(typed);
        // Read back after the insertion because the box may have cut the text: 21 typed letters
        // leave 16.
        const std::string sent = box->getText();
        // No button is tapped here; ending the edit is what starts the registration.
        box->finishEditing();
        // Either a welcome message or the tutorial may come first. A message needs its OK before
        // the second wait can see the tutorial.
        EXPECT_TRUE(waitUntil([&] { return shownMessage() != nullptr || tutorialScenes > 0; }));
        if (MessageScene* welcome = shownMessage()) tapOK(welcome);
        EXPECT_TRUE(waitUntil([&] { return user()->isRegistered() && tutorialScenes > 0; }));
        // The user object being registered is not enough; a request containing regist_user must
        // also be in the server's list.
        for (const std::string& line : requests()) {
            if (line.find("regist_user") != std::string::npos) return sent;
        }
        ADD_FAILURE() << "no registration reached the server";
        return sent;
    }
};

TEST_F(PopupFlowTest, TheNicknameEntryTakesJapaneseAndEmojiAndCutsAtSixteen) {
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    // The limit counts characters, not bytes: the emoji name is 5 characters in 11 bytes and
    // passes whole, while 17 kana (51 bytes) are cut to 16 (48 bytes).
    const Case cases[] = {
        {"Japanese", "ねこ好きプレイヤー", "ねこ好きプレイヤー"},
        {"emoji", "cat\xF0\x9F\x90\xB1\xF0\x9F\x8E\x81", "cat\xF0\x9F\x90\xB1\xF0\x9F\x8E\x81"},
        {"too long", "abcdefghijklmnopqrstu", "abcdefghijklmnop"},
        {"seventeen Japanese", "あいうえおかきくけこさしすせそたち",
         "あいうえおかきくけこさしすせそた"},
    };
    for (const Case& c : cases) {
        // Each case must start unregistered. The user object is dropped again after the stored ID
        // is emptied, so none from before the clearing survives.
        GameUser::destroyInstance();
        MyUserDefault::getInstance()->setStringForKey(GameUser::KEY_USER_ID, "");
        GameUser::destroyInstance();
        // registerTyped() waits for this count to exceed 0, so a value left by the previous case
        // would satisfy that wait too early.
        tutorialScenes = 0;
        EXPECT_EQ(registerTyped(c.typed), c.sent) << c.name;
        EXPECT_TRUE(user()->isRegistered()) << c.name;
        MyHelpers::cancelPopupLayer();
        showScreen();
    }
}

TEST_F(PopupFlowTest, AnEmptyNicknameShowsAToastAndSendsNothing) {
    NicknameScene* popup = open<NicknameScene>();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->getEditBox(), nullptr);
    popup->getEditBox()->setText("");
    // Counted before the tap and compared half a second after it, so a request sent with a delay
    // would be noticed too.
    const size_t before = requests().size();
    tapButton(popup->member("okButton"));
    EXPECT_TRUE(toastShown());
    advance(0.5f);
    EXPECT_EQ(requests().size(), before);
    EXPECT_FALSE(user()->isRegistered());
    EXPECT_EQ(shownPopup<NicknameScene>(), popup);
}

// How the registration call fails: no server, or one that answers 500, garbage or nothing.
struct RegistrationFault {
    const char* name;
    // When true the real server is stopped and status, body and silent are not used.
    bool stopped;
    int status;
    const char* body;
    bool silent;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes.
void PrintTo(const RegistrationFault& c, std::ostream* out) {
    *out << c.name;
}

class RegistrationFaultTest : public PopupFlowTest,
                              public ::testing::WithParamInterface<RegistrationFault> {};

TEST_P(RegistrationFaultTest, AFailedRegistrationLeavesTheNicknamePopupForAnotherTry) {
    const RegistrationFault& fault = GetParam();
    NicknameScene* popup = open<NicknameScene>();
    ASSERT_NE(popup, nullptr);
    // Declared outside the branch so the server lives until the last check; it stays null when the
    // real server is stopped.
    std::unique_ptr<FaultyServer> faulty;
    if (fault.stopped) {
        stopServer();
    } else {
        faulty = std::make_unique<FaultyServer>(fault.status, fault.body, fault.silent);
        GameSettings::set("wapi.baseUrl", faulty->url());
        // One-second timeouts let the silent server's case fail well within the 30 s wait below.
        MyHttpHelpers::setTimeouts(std::chrono::milliseconds(1000),
                                   std::chrono::milliseconds(1000));
    }
    tapButton(popup->member("okButton"));
    ASSERT_TRUE(waitUntil([&] { return !popup->isRegistering(); }, 30));
    advance(1);
    EXPECT_FALSE(user()->isRegistered());
    EXPECT_EQ(shownPopup<NicknameScene>(), popup);
    int errorsShown = 0;
    for (engine::Node* child : engine::Director::getInstance()->getRunningScene()->getChildren()) {
        if (dynamic_cast<ErrorScene*>(child) != nullptr) ++errorsShown;
    }
    EXPECT_EQ(errorsShown, 1);
    if (faulty) {
        // One fault for one tap means the failed call was not repeated by itself.
        EXPECT_EQ(faulty->faults(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RegistrationFaultTest,
    ::testing::Values(RegistrationFault{"ServerStopped", true, 0, "", false},
                      RegistrationFault{"ServerFault500", false, 500, R"({"ret":20})", false},
                      RegistrationFault{"Garbage", false, 200, "<html>not json", false},
                      RegistrationFault{"TimeOut", false, 200, "{}", true}),
    [](const ::testing::TestParamInfo<RegistrationFault>& info) { return info.param.name; });

TEST_F(PopupFlowTest, ALifeFromTheDailyPresentShowsStaminyaPlusOne) {
    auto doc = params();
    // A single entry leaves the draw only one possible present.
    doc["dailyPresentRandom"] = {-1};
    writeParams(doc);
    registerPlayer("lifer");
    showScreen();
    const int lives = user()->life;
    // With lives already at the maximum, a gain of one could not be told apart.
    ASSERT_LT(lives, user()->maxLife);
    user()->tryDailyPresentItem(nullptr, false);
    ASSERT_TRUE(waitForBonus());
    tapButton(shownPopup<DailyBonusScene>()->member("okButton"));
    ASSERT_TRUE(waitUntil([&] { return shownPopup<GotLifeScene>() != nullptr; }));
    auto* title = shownPopup<GotLifeScene>()->memberAs<engine::Label>("titleLabel");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Staminya +1");
    EXPECT_EQ(user()->life, lives + 1);
}

TEST_F(PopupFlowTest, TheNoLifePopupShowsTheTimeToTheNextLifeOrHidesIt) {
    registerPlayer("tired");
    struct Case {
        int seconds;
        const char* shown;
    };
    // 125 s is 2 minutes and 5 seconds; 6000 s is 100 minutes, too long for two minute digits, so
    // both labels are hidden.
    for (const Case& c : {Case{125, "02:05"}, Case{6000, ""}}) {
        user()->lifeRecoverySec = c.seconds;
        user()->life = 0;
        // Starting the recovery now leaves the full c.seconds to wait when the popup opens.
        user()->lifeRecoveryStartTime = user()->getNow();
        NoLifeScene* popup = open<NoLifeScene>();
        ASSERT_NE(popup, nullptr);
        auto* mmss = popup->memberAs<engine::Label>("mmss");
        ASSERT_NE(mmss, nullptr);
        const bool fits = *c.shown != '\0';
        EXPECT_EQ(mmss->isVisible(), fits) << c.seconds;
        EXPECT_EQ(popup->member("detailLabel")->isVisible(), fits) << c.seconds;
        if (fits) {
            EXPECT_EQ(mmss->getString(), c.shown);
        }
        tapButton(popup->member("okButton"));
        advance(0.5f);
        EXPECT_EQ(shownPopup<NoLifeScene>(), nullptr);
    }
}

TEST_F(PopupFlowTest, TheLostLifeQuestionAnswersOnceTheClosingHasFinished) {
    for (bool leave : {true, false}) {
        LostLifeScene* popup = open<LostLifeScene>();
        ASSERT_NE(popup, nullptr);
        std::vector<bool> answers;
        // The callback writes to a local of this round, so the closing has to finish before the
        // round ends.
        popup->callback = [&](bool ok) { answers.push_back(ok); };
        tapButton(popup->member(leave ? "okButton" : "cancelButton"));
        advance(0.5f);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], leave);
    }
}

}  // namespace
