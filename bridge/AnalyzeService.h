// Native side of the host's usage analytics events.
#pragma once

class AnalyzeService {
  public:
    static constexpr const char* ANALYZE_SERVICE_CLASS = "jp/co/brivano/util/AnalyzeServiceHelpers";

    // A play starts: (game id, stage index + 1, 0).
    static void addEventPlayGame(int gameId, int stageNumber, int value);
    // The application goes to the background.
    static void save();
};
