// The account's flows: the real reference server on a free loopback port (one per test, with a
// writable copy of the operator's files), a game user on a manual clock, a screen to show popups
// on, and the desktop host's handlers with a chosen application version.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/shell/MyHelpersScene.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"
#include "tests/server/ServerProcess.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace accountflow {

// Mid-2026 on the local clock; the server's clock is the real one.
constexpr double LOCAL_START = 1780000000.0;

class AccountFlowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    GameUser* user() { return GameUser::getInstance(); }
    // Frames of 1/60 s of virtual time until `done` holds; false after `realSeconds` of waiting
    // for the server.
    bool waitUntil(const std::function<bool()>& done, double realSeconds = 10);
    static void advance(float seconds);
    // Frames until no request is in flight and no reply waits for its frame to be handled.
    void settle(double realSeconds = 10);

    // The operator's parameters file as the server serves it; write it back with writeParams.
    nlohmann::ordered_json params() const;
    void writeParams(const nlohmann::ordered_json& doc) const;
    void writeParamsText(const std::string& text) const;
    std::string contentDir() const { return mWork + "/content"; }

    // The server's request log, one "POST path fields=... status=... ret=..." line per call.
    std::vector<std::string> requests() const;
    // A registered player: the whole first-start sequence, the welcome message closed.
    void registerPlayer(const std::string& nickname);
    // Registers a player directly on the server (not through the game); the id.
    std::string registerOnServer(const std::string& nickname);
    // The message popup on screen, or null.
    static MessageScene* shownMessage();
    // Taps its buttons and waits for the close animation.
    static void tapOK(MessageScene* popup);
    static void tapClose(MessageScene* popup);
    static void tapButton(engine::Node* button);

    // What the desktop host reports as the application's version name.
    void setAppVersion(const std::string& version) { mAppVersion = version; }
    // Links handed to the host to open, in order.
    const std::vector<std::string>& openedUrls() const { return mOpened; }
    // Log lines at error level since SetUp.
    const std::vector<std::string>& errors() const { return mErrors; }
    // Error popups queued (on screen or waiting).
    int errorPopups() const;
    // The queued popup of type T that is on screen, or null.
    template <class T>
    static T* shownPopup() {
        for (const MyHelpers::PopupEntry& entry : MyHelpers::mPopups) {
            if (auto* popup = dynamic_cast<T*>(entry.popup.get()); popup && popup->getParent()) {
                return popup;
            }
        }
        return nullptr;
    }
    // The daily-bonus popup is up, after the operator's message that the parameters bring (once).
    bool waitForBonus();
    // A plain screen to show popups on (registration ends on the tutorial's).
    void showScreen();
    std::string baseUrl() const { return mServer.baseUrl(); }
    // Stops the server: every request from now on fails to connect.
    void stopServer() { mServer.stop(); }

    engine::ManualClock clock{LOCAL_START};
    // The screen the popups go on (kept alive after a registration leaves it).
    engine::Scene* screen = nullptr;
    // Scenes the registration led to.
    int tutorialScenes = 0;

  private:
    engine::RefPtr<engine::Scene> mScreenKeep;
    std::string mWork;
    ServerProcess mServer;
    std::string mAppVersion = "1.10.0";
    std::vector<std::string> mOpened;
    std::vector<std::string> mErrors;
    engine::LogSink mPrevious;
};

}  // namespace accountflow
