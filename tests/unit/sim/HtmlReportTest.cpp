// The balance report's page: well-formed markup with a chart for every mode and bot, nothing
// loaded from outside the file, text escaped, and a closing note naming the stages no bot
// cleared.
#include <gtest/gtest.h>

#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tools/sim/HtmlReport.h"
#include "tools/sim/SimOptions.h"

namespace {

// A bot's report over the given stages: `games` games each, the first `clears[i]` of them
// cleared with three stars, the others failed with none.
SimReport botReport(const std::string& bot, const std::vector<std::pair<int, int>>& stages,
                    const std::vector<int>& clears, int games = 10) {
    SimReport report(SimReport::Run{bot, games, 1, 0.1f});
    // clears runs parallel to stages, so it must hold at least as many entries.
    for (size_t i = 0; i < stages.size(); ++i) {
        const auto [gameIndex, stageIndex] = stages[i];
        StageStats stats(gameIndex, stageIndex, SimOptions::stageLabel(gameIndex, stageIndex));
        for (int g = 0; g < games; ++g) {
            SimGame::Result game;
            game.outcome.cleared = g < clears[i];
            game.outcome.reason = game.outcome.cleared ? "complete" : "failed";
            game.outcome.stars = game.outcome.cleared ? 3 : 0;
            // Scores climb in steps of 1000, so ten games run from 1000 to 10000 and the score
            // panel has a spread to draw.
            game.outcome.score = 1000 * (g + 1);
            game.playSeconds = 60;
            stats.add(game);
        }
        report.add(stats, SimReport::goalsOf(gameIndex, stageIndex));
    }
    return report;
}

// Pairs of gameIndex and stageIndex; the clears lists below follow this order. Labels count stages
// from 1: {0, 1} is TA-2 and {2, 4} is RX-5.
const std::vector<std::pair<int, int>> STAGES = {{-1, 0}, {0, 0}, {0, 1}, {1, 0}, {2, 4}};

TEST(HtmlReportTest, IsWellFormedWithAChartPerModeAndBotAndNothingFromOutside) {
    HtmlReport report;
    report.add(botReport("human", STAGES, {10, 5, 0, 3, 0}));
    // Brackets, an ampersand and quotes in the name would break the parse below if the page wrote
    // them raw in text or attributes.
    report.add(botReport("look <ahead> & \"more\"", STAGES, {10, 10, 2, 9, 0}));
    const std::string html = report.html();
    // rfind from position 0 can match only at the start, so this asks whether the page begins with
    // the doctype.
    ASSERT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(html.c_str());
    ASSERT_TRUE(parsed) << parsed.description() << " at " << parsed.offset;
    const pugi::xml_node body = doc.child("html").child("body");
    ASSERT_TRUE(body);

    // mode -> bots with a chart
    std::map<std::string, std::vector<std::string>> charts;
    for (const pugi::xpath_node& node : doc.select_nodes("//figure")) {
        const pugi::xml_node figure = node.node();
        const pugi::xml_node svg = figure.child("svg");
        ASSERT_TRUE(svg) << figure.attribute("data-mode").value();
        EXPECT_STREQ(svg.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
        // The three panels, each with one mark per stage at least.
        for (const char* panel : {"clear-rate", "stars", "scores"}) {
            // The path has no leading slash, so it looks only at direct children of this svg and
            // can't count another chart's panel.
            const pugi::xpath_query query((std::string("g[@class='") + panel + "']").c_str());
            EXPECT_EQ(svg.select_nodes(query).size(), 1u) << panel;
        }
        EXPECT_TRUE(svg.select_node("g[@class='scores']/circle"));
        EXPECT_TRUE(figure.child("table"));
        // pugixml has already turned entities back into characters, so the attribute compares
        // equal to the raw bot name.
        charts[figure.attribute("data-mode").value()].push_back(
            figure.attribute("data-bot").value());
    }
    const std::vector<std::string> bots = {"human", "look <ahead> & \"more\""};
    const std::map<std::string, std::vector<std::string>> expected = {
        {"Tutorial", bots}, {"Time Attack", bots}, {"Endless", bots}, {"Relax", bots}};
    EXPECT_EQ(charts, expected);
    // Five stages in all: the time-attack charts have two clear-rate bars each.
    const pugi::xpath_node_set timeAttackBars =
        doc.select_nodes("//figure[@data-mode='Time Attack']/svg/g[@class='clear-rate']/rect");
    // Two stages times two bots. The human's second stage has 0 clears of 10, so a rate of zero
    // must still draw its bar.
    EXPECT_EQ(timeAttackBars.size(), 4u);

    // Self-contained: no scripts, no links, no outside images, styles or fonts.
    EXPECT_TRUE(doc.select_nodes("//script | //link | //img | //iframe | //object").empty());
    for (const pugi::xpath_node& node : doc.select_nodes("//@src | //@href")) {
        ADD_FAILURE() << "outside reference: " << node.attribute().value();
    }
    // Style text can load things without an element or attribute the queries above would match, so
    // the raw page is searched.
    EXPECT_EQ(html.find("url("), std::string::npos);
    EXPECT_EQ(html.find("@import"), std::string::npos);
}

TEST(HtmlReportTest, TheClosingNoteNamesTheStagesNoBotCleared) {
    HtmlReport report;
    report.add(botReport("human", STAGES, {10, 0, 0, 0, 0}, 200));
    report.add(botReport("lookahead", STAGES, {10, 4, 0, 1, 0}, 200));
    // A stage is listed only if neither bot cleared it. The first time-attack stage has 0 clears
    // from human but 4 from lookahead, so it stays out; the third and fifth entries are 0 for
    // both.
    EXPECT_EQ(report.neverCleared(), (std::vector<std::string>{"TA-2", "RX-5"}));
    EXPECT_EQ(report.closingNote(),
              "Not cleared by any bot in 200 games per stage: TA-2 and RX-5.");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(report.html().c_str()));
    EXPECT_STREQ(doc.select_node("//p[@class='note']").node().child_value(),
                 report.closingNote().c_str());

    HtmlReport allCleared;
    // One clear in 200 games is enough to keep a stage off the list. With a single report the note
    // says "the bot".
    allCleared.add(botReport("lookahead", STAGES, {1, 1, 1, 1, 1}, 200));
    EXPECT_TRUE(allCleared.neverCleared().empty());
    EXPECT_EQ(allCleared.closingNote(),
              "Every stage played was cleared by the bot in 200 games per stage.");
}

TEST(HtmlReportTest, BotsByName) {
    SimOptions o;
    std::string error;
    ASSERT_EQ(SimOptions::parse({"--bots", "human,greedy,lookahead", "--html", "r.html"}, o, error),
              SimOptions::ParseResult::RUN)
        << error;
    EXPECT_EQ(o.htmlPath, "r.html");
    const std::vector<SimOptions::BotProfile> bots = o.botProfiles();
    ASSERT_EQ(bots.size(), 3u);
    EXPECT_EQ(bots[0].name, "human");
    // The human profile is the lookahead player with its own thinking time and a mistake rate,
    // shown as 15% in the description.
    EXPECT_EQ(bots[0].strength, Bot::Strength::LOOKAHEAD);
    EXPECT_FLOAT_EQ(bots[0].thinkSec, SimOptions::HUMAN_THINK_SEC);
    EXPECT_FLOAT_EQ(bots[0].mistakeRate, SimOptions::HUMAN_MISTAKE_RATE);
    EXPECT_EQ(bots[0].description(), "human (lookahead, 15% wrong columns)");
    EXPECT_EQ(bots[1].strength, Bot::Strength::GREEDY);
    EXPECT_FLOAT_EQ(bots[1].mistakeRate, 0);
    EXPECT_EQ(bots[2].description(), "lookahead");

    // Without --bots, the one bot the other options describe.
    SimOptions single;
    // Here --human lends its thinking time to the chosen strength, so the result stays greedy,
    // unlike the named human profile.
    ASSERT_EQ(SimOptions::parse({"--strength", "greedy", "--human"}, single, error),
              SimOptions::ParseResult::RUN);
    ASSERT_EQ(single.botProfiles().size(), 1u);
    EXPECT_EQ(single.botProfiles()[0].strength, Bot::Strength::GREEDY);
    EXPECT_FLOAT_EQ(single.botProfiles()[0].thinkSec, SimOptions::HUMAN_THINK_SEC);

    // An empty name is refused wherever it stands in the list. So is "2", though
    // Bot::strengthOfName accepts it.
    for (const char* bad : {"human,,greedy", "smart", "2", ""}) {
        SimOptions b;
        EXPECT_EQ(SimOptions::parse({"--bots", bad}, b, error), SimOptions::ParseResult::ERROR)
            << bad;
    }
}

}  // namespace
