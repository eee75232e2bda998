// MyHelpers: the device language and the localisation of loaded layouts.
#include "Classes/shell/Constant.h"
#include "Classes/shell/DeviceLanguage.h"
#include "Classes/shell/LocalizedString.h"
#include "Classes/shell/MyHelpers.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Label.h"

namespace MyHelpers {

namespace {
// Japanese labels from this size up get the heavier font.
constexpr float LARGE_JAPANESE_FONT_SIZE = 16.0f;

void localizeChildren(engine::Node* node, bool japanese) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<engine::Label*>(child)) {
            // The layout's text is the key.
            std::string text = localizedString(label->getString().c_str());
            if (text != label->getString()) label->setString(text);
            label->setSystemFontName(japanese &&
                                             label->getSystemFontSize() >= LARGE_JAPANESE_FONT_SIZE
                                         ? Constant::defaultFontNameJaLarge
                                         : Constant::defaultFontNameJa);
        }
        // A button keeps a title per state; only the shown one is a child label.
        if (auto* button = dynamic_cast<engine::ControlButton*>(child)) {
            using State = engine::Control::State;
            for (State state :
                 {State::NORMAL, State::HIGH_LIGHTED, State::DISABLED, State::SELECTED}) {
                const std::string title = button->getTitleForState(state);
                if (title.empty()) continue;
                const std::string text = localizedString(title.c_str());
                if (text != title) button->setTitleForState(text, state);
            }
        }
        localizeChildren(child, japanese);
    }
}
}  // namespace

void localizeStringAndFont(engine::Node* node) {
    if (node) localizeChildren(node, isLocaleJa());
}

const char* getLangJaEn() {
    return isLocaleJa() ? "ja" : "en";
}

bool isLocaleJa() {
    return DeviceLanguage::isJapanese();
}

}  // namespace MyHelpers
