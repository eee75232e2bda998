// Native side of the host's screen tracking: each screen sends its name once it has loaded.
#pragma once

#include <string>

class GoogleAnalyticsService {
  public:
    static constexpr const char* GOOGLE_ANALYTICS_CLASS =
        "jp/co/brivano/util/GoogleAnalyticsServiceHelpers";

    static constexpr const char* SCREEN_NAME_TOP = "Top";
    static constexpr const char* SCREEN_NAME_SELECT_STAGE = "SelectStage";
    static constexpr const char* SCREEN_NAME_PRE_PLAY = "PrePlay";
    static constexpr const char* SCREEN_NAME_PLAY = "Play";
    static constexpr const char* SCREEN_NAME_PLAY_RESULT = "PlayResult";
    static constexpr const char* SCREEN_NAME_HELP = "Help";
    static constexpr const char* SCREEN_NAME_INFO = "Info";

    static void sendScreenName(const std::string& name);
};
