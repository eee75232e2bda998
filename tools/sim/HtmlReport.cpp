// The balance report's page and its charts.
#include "tools/sim/HtmlReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/sim/SimFormat.h"
#include "tools/sim/SimOptions.h"

namespace {

// The modes in the order the game lists them, the tutorial first.
constexpr int MODES[] = {-1, 0, 1, 2};

// Chart geometry: three panels side by side, each a plot area of PANEL_W x PANEL_H.
constexpr double CHART_W = 780;
// The height covers the plot's bottom edge at 42 + 170 = 212, the stage labels 15 below it and the
// legend, which ends 36 below it. Three panels and two gaps end at 56 + 3 * 180 + 2 * 64 = 724,
// inside CHART_W. Changing one of these sizes means checking both sums again.
constexpr double CHART_H = 270;
constexpr double PANEL_LEFT = 56;
constexpr double PANEL_GAP = 64;
constexpr double PANEL_W = 180;
constexpr double PANEL_TOP = 42;
constexpr double PANEL_H = 170;

// Indexed by the number of stars, 0 to 3. The score panel reuses entries 2 and 3 for its goal
// ticks, so a goal has the same colour as the games that earned that many stars.
const char* const STAR_COLOURS[4] = {"#c9c2b8", "#f7d98b", "#f2a93b", "#d9631e"};
const char* const CLEAR_COLOUR = "#5fae6e";
const char* const SPREAD_COLOUR = "#9cc3e6";
const char* const MEDIAN_COLOUR = "#1f5f99";
const char* const TEXT_COLOUR = "#4a3b2c";
const char* const GRID_COLOUR = "#e6ddd0";

// Returns pointers rather than copies, so the report must stay alive and unchanged while the
// result is in use. The rows keep the report's order, which is the left-to-right order of stages
// in the charts.
std::vector<const SimReport::Row*> rowsOfMode(const SimReport& report, int gameIndex) {
    std::vector<const SimReport::Row*> rows;
    for (const SimReport::Row& row : report.rows()) {
        if (row.stats.gameIndex() == gameIndex) rows.push_back(&row);
    }
    return rows;
}

// Index 1 is the two-star score and index 2 the three-star score. A stage with a shorter list
// gives 0, which the chart takes as "no goal" and skips.
int starScore(const SimReport::StageGoals& goals, size_t i) {
    return i < goals.starScores.size() ? goals.starScores[i] : 0;
}

// A round top for a score axis: 1, 2 or 5 times a power of ten, at least `value`.
double niceCeiling(double value) {
    // The logarithm below has no finite result for zero or negative values, so these get a top of
    // 1.
    if (value <= 0) return 1;
    // The largest power of ten not above the value. For 3200 it is 1000, and the steps try 1000,
    // 2000 and then 5000, which is returned.
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= value) return step * power;
    }
    // Reached only if rounding in the logarithm left the power too small for every step.
    return 10 * power;
}

// Shortens axis labels so that they fit left of the panel: 750 stays "750", 1500 becomes "1.5k"
// and 20000 becomes "20k".
std::string scoreText(double score) {
    if (score >= 10000) return simFormat("%.0fk", score / 1000);
    if (score >= 1000) return simFormat("%.1fk", score / 1000);
    return simFormat("%.0f", score);
}

// The body is escaped here, so callers pass raw text; text escaped beforehand would show its
// entities on the page. It is also joined on outside simFormat, whose buffer would cut a long body
// short. In SVG, y is the baseline of the text and not its top.
std::string text(double x, double y, const std::string& body, const char* anchor = "middle",
                 int size = 11) {
    return simFormat("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" font-size=\"%d\">", x, y,
                     anchor, size) +
           HtmlReport::escape(body) + "</text>";
}

// `extra` goes into the tag unescaped, straight after the last attribute, so it must begin with a
// space and be valid markup.
std::string line(double x1, double y1, double x2, double y2, const char* colour, double width,
                 const char* extra = "") {
    return simFormat(
        "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
        "stroke-width=\"%.1f\"%s/>",
        x1, y1, x2, y2, colour, width, extra);
}

// (x, y) is the top left corner, as SVG's y grows downwards. A negative height is invalid in SVG,
// so it is raised to 0.
std::string rect(double x, double y, double w, double h, const char* colour) {
    return simFormat("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>", x,
                     y, w, std::max(0.0, h), colour);
}

// A panel's frame: its title, horizontal grid lines with their labels, and the stage labels.
std::string panelFrame(double left, const std::string& title,
                       const std::vector<std::pair<double, std::string>>& ticks,
                       const std::vector<const SimReport::Row*>& rows) {
    // Each tick pairs a share of the panel's height, 0 at the bottom and 1 at the top, with its
    // label.
    std::string out = text(left + PANEL_W / 2, PANEL_TOP - 18, title, "middle", 13);
    for (const auto& [share, label] : ticks) {
        // The share is turned round because y grows downwards: 0.5 gives 42 + 170 * 0.5 = 127, the
        // middle of the panel.
        const double y = PANEL_TOP + PANEL_H * (1 - share);
        out += line(left, y, left + PANEL_W, y, GRID_COLOUR, 1);
        out += text(left - 5, y + 4, label, "end", 10);
    }
    // Each stage gets an equal slot and its label sits at the slot's centre: three stages give
    // slots of 60 with centres at 30, 90 and 150. chart() works out the same slot for its bars, so
    // the two formulas must change together. The lower bound of 1 avoids dividing by zero when
    // there are no rows.
    const double slot = PANEL_W / static_cast<double>(std::max<size_t>(1, rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        out += text(left + slot * (static_cast<double>(i) + 0.5), PANEL_TOP + PANEL_H + 15,
                    rows[i]->stats.label(), "middle", 10);
    }
    return out;
}

}  // namespace

// Works in one pass over the raw characters, so the ampersands it writes are not escaped again.
// Bytes of multi-byte UTF-8 characters match none of the cases and are copied as they are.
std::string HtmlReport::escape(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string HtmlReport::modeName(int gameIndex) {
    switch (gameIndex) {
        case -1:
            return "Tutorial";
        case 0:
            return "Time Attack";
        case 1:
            return "Endless";
        case 2:
            return "Relax";
        default:
            return "Mode " + std::to_string(gameIndex);
    }
}

// Stages are matched by label across all reports. The whole of both lists is gathered before
// anything is removed, because a stage the first bot failed may be cleared in a later report. Rows
// without games are not listed.
std::vector<std::string> HtmlReport::neverCleared() const {
    std::vector<std::string> labels;
    std::vector<std::string> cleared;
    for (const SimReport& report : mReports) {
        for (const SimReport::Row& row : report.rows()) {
            const std::string& label = row.stats.label();
            if (row.stats.clears() > 0) cleared.push_back(label);
            if (row.stats.games() > 0 &&
                std::find(labels.begin(), labels.end(), label) == labels.end()) {
                labels.push_back(label);
            }
        }
    }
    // Removing in place keeps the remaining labels in the order first played.
    std::erase_if(labels, [&](const std::string& label) {
        return std::find(cleared.begin(), cleared.end(), label) != cleared.end();
    });
    return labels;
}

std::string HtmlReport::closingNote() const {
    if (mReports.empty()) return "No games were played.";
    // Bots may have played different numbers of games, so the note quotes the smallest: with runs
    // of 200 and 50 games it says 50, a number every bot reached.
    int games = mReports.front().run().games;
    for (const SimReport& report : mReports) games = std::min(games, report.run().games);
    const std::vector<std::string> never = neverCleared();
    const std::string bots = mReports.size() == 1 ? "the bot" : "at least one bot";
    if (never.empty()) {
        return simFormat("Every stage played was cleared by %s in %d games per stage.",
                         bots.c_str(), games);
    }
    std::string list;
    for (size_t i = 0; i < never.size(); ++i) {
        // Only the last label is joined with "and", so three labels read "A, B and C" and two read
        // "A and B".
        if (i > 0) list += i + 1 == never.size() ? " and " : ", ";
        list += never[i];
    }
    return simFormat("Not cleared by %s in %d games per stage: %s.",
                     mReports.size() == 1 ? "the bot" : "any bot", games, list.c_str());
}

// Takes the largest 90th percentile or three-star score over all bots, so that their charts for a
// mode can be compared by eye. The best score is left out because the chart doesn't draw it.
// Starting from 1 keeps the result above zero, which chart() needs as it divides by it.
double HtmlReport::scoreTop(int gameIndex) const {
    double top = 1;
    for (const SimReport& report : mReports) {
        for (const SimReport::Row* row : rowsOfMode(report, gameIndex)) {
            top = std::max({top, static_cast<double>(row->stats.scorePercentile(90)),
                            static_cast<double>(starScore(row->goals, 2))});
        }
    }
    // The 5% margin keeps the highest mark off the upper edge: 9000 becomes 9450 and then 10000,
    // while exactly 5000 becomes 5250 and so also 10000.
    return niceCeiling(top * 1.05);
}

std::string HtmlReport::chart(const SimReport& report, int gameIndex, double top) const {
    const std::vector<const SimReport::Row*> rows = rowsOfMode(report, gameIndex);
    const double slot = PANEL_W / static_cast<double>(std::max<size_t>(1, rows.size()));
    // Bars take 60% of a slot but are at most 32 wide: three stages would give 36 and are capped,
    // six give 18.
    const double bar = std::min(32.0, slot * 0.6);
    const double bottom = PANEL_TOP + PANEL_H;
    std::string out = simFormat(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"%.0f\" height=\"%.0f\" "
        "viewBox=\"0 0 %.0f %.0f\" role=\"img\" font-family=\"sans-serif\" fill=\"%s\">",
        CHART_W, CHART_H, CHART_W, CHART_H, TEXT_COLOUR);
    out += "<title>" + escape(modeName(gameIndex) + ", " + report.run().strength) + "</title>";

    // Clear rate.
    double left = PANEL_LEFT;
    out += "<g class=\"clear-rate\">";
    out += panelFrame(left, "Clear rate", {{0, "0%"}, {0.5, "50%"}, {1, "100%"}}, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const double rate = rows[i]->stats.clearRate();
        const double x = left + slot * (static_cast<double>(i) + 0.5);
        out += rect(x - bar / 2, bottom - PANEL_H * rate, bar, PANEL_H * rate, CLEAR_COLOUR);
        out += text(x, bottom - PANEL_H * rate - 4, simFormat("%.0f%%", 100 * rate), "middle", 10);
    }
    out += "</g>";

    // Stars: each stage's games split by the stars they took, three stars on top.
    left += PANEL_W + PANEL_GAP;
    // Segments are stacked from the bottom up, with y holding the top of the stack so far. Ten
    // games split 2/3/4/1 over 0 to 3 stars give heights of 34, 51, 68 and 17, which fill the 170
    // of the panel.
    out += "<g class=\"stars\">";
    out += panelFrame(left, "Stars", {{0, "0%"}, {0.5, "50%"}, {1, "100%"}}, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const StageStats& s = rows[i]->stats;
        const double x = left + slot * (static_cast<double>(i) + 0.5);
        double y = bottom;
        for (int stars = 0; stars <= 3; ++stars) {
            // A stage without games has no shares to divide, so it draws empty segments.
            const double share =
                s.games() ? static_cast<double>(s.starCount(stars)) / s.games() : 0;
            out +=
                rect(x - bar / 2, y - PANEL_H * share, bar, PANEL_H * share, STAR_COLOURS[stars]);
            y -= PANEL_H * share;
        }
        // The mean goes above the plot area, because the stack normally fills the panel to its
        // top.
        out += text(x, PANEL_TOP - 4, simFormat("%.1f", s.meanStars()), "middle", 10);
    }
    for (int stars = 0; stars <= 3; ++stars) {
        const double x = left + stars * 34.0;
        out += rect(x, bottom + 26, 10, 10, STAR_COLOURS[stars]);
        out += text(x + 13, bottom + 35, simFormat("%d", stars) + (stars == 3 ? " stars" : ""),
                    "start", 10);
    }
    out += "</g>";

    // Scores: the 10th to 90th percentile as a bar, the median as a dot, the two- and
    // three-star scores as ticks.
    left += PANEL_W + PANEL_GAP;
    // Scores beyond the axis are held at the panel's edge instead of being drawn over the title or
    // the labels. The scale runs from 0 to `top`.
    auto yOf = [&](double score) { return bottom - PANEL_H * std::clamp(score / top, 0.0, 1.0); };
    out += "<g class=\"scores\">";
    out += panelFrame(left, "Score (p10, p50, p90)",
                      {{0, "0"}, {0.5, scoreText(top / 2)}, {1, scoreText(top)}}, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const StageStats& s = rows[i]->stats;
        const double x = left + slot * (static_cast<double>(i) + 0.5);
        const double low = yOf(s.scorePercentile(10));
        const double high = yOf(s.scorePercentile(90));
        // The higher score has the smaller y, so the bar starts at `high` and its height is low -
        // high. At least 2 units are drawn, so that a stage whose percentiles coincide still shows
        // a mark.
        out += rect(x - bar / 4, high, bar / 2, std::max(2.0, low - high), SPREAD_COLOUR);
        // Here `star` is an index into the goals, one less than the number of stars, hence the
        // colour at star + 1. The two-star tick is dashed, as in the legend below.
        for (size_t star = 1; star <= 2; ++star) {
            const int score = starScore(rows[i]->goals, star);
            if (score <= 0) continue;
            out += line(x - bar / 2, yOf(score), x + bar / 2, yOf(score), STAR_COLOURS[star + 1], 2,
                        star == 1 ? " stroke-dasharray=\"3 2\"" : "");
        }
        // Drawn after the bar and the ticks because later SVG elements cover earlier ones, and the
        // median must stay visible.
        out += simFormat("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>", x,
                         yOf(s.scorePercentile(50)), MEDIAN_COLOUR);
    }
    out += line(left, bottom + 31, left + 14, bottom + 31, STAR_COLOURS[2], 2,
                " stroke-dasharray=\"3 2\"");
    out += text(left + 18, bottom + 35, "2 stars", "start", 10);
    out += line(left + 70, bottom + 31, left + 84, bottom + 31, STAR_COLOURS[3], 2);
    out += text(left + 88, bottom + 35, "3 stars", "start", 10);
    out += "</g></svg>";
    return out;
}

// The cells must stay in the order of the header's twelve columns. Unlike the chart, the table
// prints a missing star goal as 0.
std::string HtmlReport::figures(const SimReport& report, int gameIndex) const {
    std::string out =
        "<table><thead><tr><th>stage</th><th>games</th><th>cleared</th><th>stars 0/1/2/3</th>"
        "<th>mean stars</th><th>p10</th><th>p50</th><th>p90</th><th>best</th><th>2 stars</th>"
        "<th>3 stars</th><th>mean length</th></tr></thead><tbody>";
    for (const SimReport::Row* row : rowsOfMode(report, gameIndex)) {
        const StageStats& s = row->stats;
        out += "<tr><td>" + escape(s.label()) + "</td>";
        // The label is added outside this call, so its length can't use up simFormat's fixed
        // buffer and cut off the figures. "Best" is the 100th percentile.
        out += simFormat(
            "<td>%d</td><td>%.0f%%</td><td>%d/%d/%d/%d</td><td>%.2f</td><td>%d</td><td>%d</td>"
            "<td>%d</td><td>%d</td><td>%d</td><td>%d</td><td>%.0f s</td></tr>",
            s.games(), 100 * s.clearRate(), s.starCount(0), s.starCount(1), s.starCount(2),
            s.starCount(3), s.meanStars(), s.scorePercentile(10), s.scorePercentile(50),
            s.scorePercentile(90), s.scorePercentile(100), starScore(row->goals, 1),
            starScore(row->goals, 2), s.meanPlaySeconds());
    }
    return out + "</tbody></table>";
}

std::string HtmlReport::html() const {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
        "<title>Drop Piece: balance report</title>\n<style>\n"
        "body{font-family:sans-serif;color:#4a3b2c;background:#fdf8f0;margin:24px;}\n"
        "h1{font-size:22px;}h2{font-size:18px;margin-top:32px;}h3{font-size:14px;}\n"
        "figure{margin:8px 0 24px 0;}svg.chart{background:#fffdf9;border:1px solid #e6ddd0;}\n"
        "table{border-collapse:collapse;font-size:12px;margin-top:6px;}\n"
        "th,td{border:1px solid #e6ddd0;padding:2px 8px;text-align:right;}\n"
        "th:first-child,td:first-child{text-align:left;}\n"
        "p.note{font-size:15px;font-weight:bold;}\n"
        "</style>\n</head>\n<body>\n<h1>Drop Piece: balance report</h1>\n";
    out += "<p>Bots:</p>\n<ul>\n";
    for (const SimReport& report : mReports) {
        const SimReport::Run& run = report.run();
        out += "<li>" + escape(run.strength) +
               simFormat(": %d games per stage from seed %ld, %.2f s to think before each tap",
                         run.games, run.seed, run.thinkSec) +
               "</li>\n";
    }
    out += "</ul>\n";
    // Only the modes in MODES get a section, and one without rows in any report is left out. The
    // closing note looks at all rows, whatever their mode.
    for (int gameIndex : MODES) {
        bool played = false;
        for (const SimReport& report : mReports) played |= !rowsOfMode(report, gameIndex).empty();
        if (!played) continue;
        // Adding 1 keeps the minus sign out of the id: the tutorial is "mode0" and Relax is
        // "mode3".
        out += "<section class=\"mode\" id=\"mode" + std::to_string(gameIndex + 1) + "\">\n<h2>" +
               escape(modeName(gameIndex)) + "</h2>\n";
        for (const SimReport& report : mReports) {
            if (rowsOfMode(report, gameIndex).empty()) continue;
            out += "<figure data-mode=\"" + escape(modeName(gameIndex)) + "\" data-bot=\"" +
                   escape(report.run().strength) + "\">\n<figcaption><h3>" +
                   escape(modeName(gameIndex) + ": " + report.run().strength) +
                   "</h3></figcaption>\n";
            out += chart(report, gameIndex, scoreTop(gameIndex)) + "\n" +
                   figures(report, gameIndex) + "\n</figure>\n";
        }
        out += "</section>\n";
    }
    out += "<h2>Closing note</h2>\n<p class=\"note\">" + escape(closingNote()) + "</p>\n";
    out += "</body>\n</html>\n";
    return out;
}
