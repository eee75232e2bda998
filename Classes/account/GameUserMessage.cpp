// The operator's voice in the game: the minimum-version check with its update prompt, and the
// messages of the parameters file, each shown once per revision.
#include "Classes/account/AppVersion.h"
#include "Classes/account/GameUser.h"
#include "Classes/account/MessageScene.h"
#include "Classes/account/MyHttpHelpers.h"
#include "Classes/account/UrlPolicy.h"
#include "Classes/shell/Constant.h"
#include "Classes/shell/MyHelpers.h"
#include "Classes/shell/MyUserDefault.h"
#include "bridge/MyOSService.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"

namespace {

// Decides whether an operator's popup appears over the running scene and what follows when it
// closes. The version check compares the installed version with the required minimum and reports
// whether a prompt went up. The message path filters by stored revision and by link and picture
// policy, downloads the picture if there is one, and then shows the popup. In both, the completion
// is set before onLoad starts the popup.
constexpr const char* MESSAGE_IMAGE_FILE = "messageImage.png";
constexpr const char* UPDATE_PICTURE = "img_update";

// The result is also the suffix of the field names, so a Japanese locale reads "title_ja" and
// "text_ja" and any other locale reads the "_en" fields.
const char* language() {
    return MyHelpers::isLocaleJa() ? "ja" : "en";
}

}  // namespace

// True means the update prompt is on screen. A missing minimum, a version that is not older or a
// popup that could not be created all give false.
bool GameUser::checkVersionAndMessage(const engine::Json* version,
                                      const std::vector<std::string>& headers) {
    (void)headers;
    if (version == nullptr) return false;
    const std::string minimum = version->getString("minVersionAndroid", "");
    if (minimum.empty()) return false;
    const std::string app = MyOSService::getAppVersion();
    if (!AppVersion::isOlder(app, minimum)) {
        if (!AppVersion::parse(app) || !AppVersion::parse(minimum)) {
            engine::logError("version check: \"%s\" or \"%s\" is not a version; no update asked",
                             app.c_str(), minimum.c_str());
        }
        return false;
    }
    MessageScene* popup = MessageScene::showOnRunningScene(
        "", version->getString(std::string("text_") + language(), ""));
    if (popup == nullptr) return false;
    if (popup->getImage()) MyHelpers::replaceTexture(UPDATE_PICTURE, popup->getImage());
    popup->showPicture(true);
    popup->okOnly = true;
    // The answer is ignored, so closing the prompt leads to the store page either way. Nothing is
    // stored as seen, and the next check can ask again.
    popup->completion = [](bool) { MyOSService::openURL(Constant::APPSTORE_URL); };
    popup->onLoad();
    return true;
}

void GameUser::loadMessage(const engine::Json* message, const std::vector<std::string>& headers,
                           Callback callback) {
    if (message == nullptr || !message->isObject()) {
        callback(true);
        return;
    }
    const std::string lang = language();
    const std::string title = message->getString("title_" + lang, "");
    const std::string body = message->getString("text_" + lang, "");
    std::string picture = message->getString("image", "");
    std::string link = message->getString("urlAndroid", "");
    // The Android link wins; the general one is used only when that is empty.
    if (link.empty()) link = message->getString("url", "");
    const float imageScale = message->getFloat("imageScale", 1.0f);
    const int revision = message->getInt("revision", 1);
    // Each message keeps its seen revision under its own name, so messages do not hide one
    // another.
    const std::string key = std::string(KEY_MESSAGE_PREFIX) + message->name();

    MyUserDefault* store = MyUserDefault::getInstance();
    // With 2 stored, revision 2 is skipped and revision 3 is shown. Nothing stored reads as 0 and
    // a missing revision as 1, so a message without a revision is still shown once.
    if (store->getIntegerForKey(key, 0) >= revision) {
        callback(true);
        return;
    }
    // The revision is not stored here, so text added later under the same revision will still
    // appear.
    if (title.empty() && body.empty()) {
        callback(true);
        return;
    }
    if (!link.empty() && !UrlPolicy::isLinkAllowed(link)) {
        engine::logError("message \"%s\": link is not https or a store page; ignored",
                         message->name().c_str());
        // Only the link is dropped; the message is still shown, and accepting it opens nothing.
        link.clear();
    }
    if (!picture.empty() && !UrlPolicy::isPictureAllowed(picture)) {
        engine::logError("message \"%s\": picture is not an https address; not shown",
                         message->name().c_str());
        picture.clear();
    }
    // The revision counts as seen once the player has closed the popup, so a message cut short
    // (the application killed while it shows) comes back.
    auto completion = [key, revision, link, callback](bool accepted) {
        MyUserDefault::getInstance()->setIntegerForKey(key, revision);
        if (accepted && !link.empty()) MyOSService::openURL(link);
        callback(true);
    };
    auto show = [title, body, completion, callback](const std::string& imageFile, float scale) {
        MessageScene* popup = MessageScene::showOnRunningScene(title, body);
        // The caller is released so that it does not wait for a popup that is not there. The
        // revision stays unstored, leaving the message due.
        if (popup == nullptr) {
            callback(true);
            return;
        }
        if (!imageFile.empty()) popup->setPictureFile(imageFile, scale);
        popup->completion = completion;
        popup->onLoad();
    };
    if (picture.empty()) {
        show("", 1.0f);
        return;
    }
    const std::string path =
        engine::FileUtils::getInstance()->getWritablePath() + MESSAGE_IMAGE_FILE;
    // An old device gets half the scale: 1.0 becomes 0.5.
    const float scale = MyOSService::isOldDevice() ? imageScale * 0.5f : imageScale;
    // The popup is created only when the download has ended, after this method has returned, so
    // the lambda holds its own copies of show, path and scale.
    MyHelpers::download(picture, headers, {}, path,
                        MyHttpHelpers::SaveCallback([show, path, scale](int status, bool saved) {
                            // An error page is no picture: the message goes without one.
                            if (status != 200 || !saved) {
                                engine::logError("message picture not loaded (status %d)", status);
                                show("", scale);
                                return;
                            }
                            show(path, scale);
                        }));
}
