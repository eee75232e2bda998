// The names of the three modes as the picture names spell them ("txt_<mode>_stage<NN>_<lang>",
// "txt_mode_<mode>_<lang>").
#pragma once

namespace ModeImages {

// "timeattack", "endless" or "relax" for modes 0 to 2; null for a mode without stage titles (the
// tutorial).
const char* modeName(int gameIndex);

}  // namespace ModeImages
