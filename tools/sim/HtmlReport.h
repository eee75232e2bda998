// The balance report as one HTML page: for every mode and every bot that played it, a chart of
// the clear rate, the stars and the score percentiles of each stage, drawn as inline SVG (no
// scripts, fonts or anything else from outside the file), the figures as a table under it, and a
// closing note naming the stages no bot cleared.
#pragma once

#include <string>
#include <vector>

#include "tools/sim/SimReport.h"

class HtmlReport {
  public:
    // One bot's results; the reports are shown in the order added.
    void add(const SimReport& report) { mReports.push_back(report); }

    std::string html() const;

    // The labels of the stages that were played and that no game of any bot cleared, in the
    // order first played.
    std::vector<std::string> neverCleared() const;
    // The closing note's sentence, e.g. "No bot cleared RX-5 in 200 games per bot."
    std::string closingNote() const;

    // "Time attack" for mode 0, and so on; "Tutorial" for the tutorial (mode -1).
    static std::string modeName(int gameIndex);
    // Text made safe for HTML and XML: & < > " and ' escaped.
    static std::string escape(const std::string& text);

  private:
    // `scoreTop` is the score axis's top, the same for every bot of a mode.
    std::string chart(const SimReport& report, int gameIndex, double scoreTop) const;
    double scoreTop(int gameIndex) const;
    std::string figures(const SimReport& report, int gameIndex) const;

    std::vector<SimReport> mReports;
};
