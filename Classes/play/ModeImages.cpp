// The modes' names in picture names.
#include "Classes/play/ModeImages.h"

namespace ModeImages {

const char* modeName(int gameIndex) {
    switch (gameIndex) {
        case 0:
            return "timeattack";
        case 1:
            return "endless";
        case 2:
            return "relax";
        default:
            return nullptr;
    }
}

}  // namespace ModeImages
