// The reference server against its real binary: every call the game makes, with its fields in
// order, the documents it answers, and the checks that refuse bad input without changing anything.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "Classes/account/MyHttpHelpers.h"
#include "engine/core/Director.h"
#include "tests/server/ServerProcess.h"

namespace {

using nlohmann::ordered_json;

// The raw request bodies in the tests below spell this value out as "43", so a change here has to
// be made there too.
const std::string APP = "43";
// Goes with the time, item and parameter calls. Score submissions take RANK_KEY instead, and the
// refusal table sends each key where the other belongs to show that they are not interchangeable.
const std::string KEY = "Qm2rTz8wLp5sVx1N";
const std::string RANK_KEY = "a3c5d1e0b9f27d6c";

// One answer of the server. With no answer at all status stays 0, and a body that is not JSON
// leaves a discarded doc, so ret() gives -1 in both cases. Since -1 also counts as "not 0", a test
// that expects a refusal has to check the status or the document as well.
struct Reply {
    int status = 0;
    ordered_json doc;
    std::string body;
    int ret() const { return doc.is_object() ? doc.value("ret", -1) : -1; }
};

// One server process serves the whole suite, so whatever a test stores is still there for the next
// one. Tests stay apart by registering their own users, and those that compare a whole ranking use
// a board number of their own. A new test should do the same.
class ServerApiTest : public ::testing::Test {
  protected:
    // The content copy and the pictures folder have to exist before the start, because their paths
    // are handed to the server on its command line.
    static void SetUpTestSuite() {
        sWorkDir = makeTempDir("dp-server");
        // A writable copy of the operator's files, so a test can edit the parameters.
        sContent = sWorkDir + "/content";
        ASSERT_TRUE(copyTree(DP_SERVER_CONTENT, sContent));
        std::filesystem::create_directories(sWorkDir + "/pictures");
        sServer = new ServerProcess();
        std::string error;
        ASSERT_TRUE(sServer->start(DP_SERVER_BINARY, sWorkDir + "/run",
                                   {"--content", sContent, "--pictures", sWorkDir + "/pictures"},
                                   error))
            << error;
    }
    static void TearDownTestSuite() {
        // The order matters: the engine's client goes while its peer is still up, then the
        // process, and the directory last, since the running server keeps its database and log
        // inside it.
        engine::HttpClient::destroyInstance();
        delete sServer;  // stops it
        std::filesystem::remove_all(sWorkDir);
    }

    // Opens a new connection for each call, so no test depends on the state of an earlier one. A
    // transport failure is returned as the default Reply instead of failing here, and parsing is
    // told not to throw, which lets the same helper fetch pictures and error pages.
    static Reply post(const std::string& path, const std::string& body) {
        httplib::Client client("127.0.0.1", sServer->port());
        auto result = client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
        Reply reply;
        if (!result) return reply;
        reply.status = result->status;
        reply.body = result->body;
        reply.doc = ordered_json::parse(result->body, nullptr, false);
        return reply;
    }

    // Encodes through the game's own helper, so the bodies have the shape the game produces.
    // Bodies with broken escapes or a repeated field are written as raw strings in the tests
    // instead.
    static std::string form(const MyHttpHelpers::Params& params) {
        return MyHttpHelpers::createPostBody(params);
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. A reply without "userId" yields an empty string, which callers
    // can test for.
    static std::string registerUser(const std::string& nickname) {
        Reply reply = post("/rest/wapi/ranking/@regist_user/",
                           form({{"app_id", APP}, {"nickname", nickname}}));
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.ret(), 0) << reply.body;
        return reply.doc.value("userId", "");
    }

    // For user "ab" and board 311 this gives "/ranking/ja/ab/311/5/leader_board_f/". The id is
    // inserted unescaped, which suits registered ids because they are plain hex. An empty id
    // leaves an empty segment ("/ja//311/"), the form used for a player without a registration.
    static std::string boardPath(const std::string& userId, int board, int count = 5,
                                 const std::string& language = "ja") {
        return "/ranking/" + language + "/" + userId + "/" + std::to_string(board) + "/" +
               std::to_string(count) + "/leader_board_f/";
    }

    // Submitting and reading share one path, and only the fields tell them apart: "reg" with the
    // key and score here, "dummy" in readBoard. The answer already holds the updated board and the
    // player's own entry, so no second read is needed.
    static Reply submit(const std::string& userId, int board, const std::string& score) {
        return post(boardPath(userId, board),
                    form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", score}}));
    }

    // The count ends up in the path, not in the body. A read without the "dummy" field is refused,
    // as the table of bad input shows.
    static Reply readBoard(const std::string& userId, int board, int count = 5) {
        return post(boardPath(userId, board, count), form({{"dummy", "2"}}));
    }

    // The order of the fields is part of the contract: the log names them as they arrived, and the
    // first test compares that list literally. Tests that need another game key build their own
    // body.
    static MyHttpHelpers::Params itemFields(const std::string& userId) {
        return {{"appli_id", APP}, {"game_key", "1"}, {"access_key", KEY}, {"user_id", userId}};
    }

    // Returns the text saved under game key 1. A non-zero ret becomes a marker such as "<ret 2>",
    // so "nothing was ever saved" cannot be mistaken for a saved empty string, which comes back as
    // "".
    static std::string storedItems(const std::string& userId) {
        Reply reply = post("/wapi_gamedata/getGameUserData/", form(itemFields(userId)));
        if (reply.ret() != 0) return "<ret " + std::to_string(reply.ret()) + ">";
        return reply.doc["list"][0]["gameUserDatas"].value("gameData", "");
    }

    // Static because gtest builds a new fixture object for each test, while the process and its
    // folders have to last for the whole suite.
    static ServerProcess* sServer;
    static std::string sWorkDir;
    static std::string sContent;
};

ServerProcess* ServerApiTest::sServer = nullptr;
std::string ServerApiTest::sWorkDir;
std::string ServerApiTest::sContent;

// Checks the shape only, over the whole string: "2024-01-31" passes, but so would "9999-99-99".
// Whether the value is right is tested separately against the clock.
bool isDate(const std::string& s) {
    return std::regex_match(s, std::regex(R"(\d{4}-\d{2}-\d{2})"));
}
bool isTime(const std::string& s) {
    return std::regex_match(s, std::regex(R"(\d{2}:\d{2}:\d{2})"));
}

// Runs the calls through the game's client, not through post(), then reads the server's log to see
// what arrived. The log is the only place where the order of the fields can be observed.
TEST_F(ServerApiTest, EveryCallOfTheGameArrivesWithItsFieldsInOrderAndIsAnswered) {
    std::string userId = registerUser("wire");
    ASSERT_FALSE(userId.empty());
    // "fields" is the expected list of names exactly as the log prints it, joined by commas
    // without spaces.
    struct Call {
        std::string path;
        MyHttpHelpers::Params params;
        std::string fields;
    };
    // The order of the entries matters, because each one is expected to end with ret 0. The store
    // has to come before the load, since loading for a user with nothing saved answers ret 2.
    const std::vector<Call> calls = {
        {"/rest/wapi/ranking/@regist_user/",
         {{"app_id", APP}, {"nickname", "ねこ"}},
         "app_id,nickname"},
        {"/wapi_gamedata/getServerTime/",
         {{"appli_id", APP}, {"game_key", "2"}, {"access_key", KEY}, {"user_id", userId}},
         "appli_id,game_key,access_key,user_id"},
        {"/common_contents/pebblerun/app_data/pebblerun.json",
         {{"appli_id", APP}, {"access_key", KEY}, {"user_id", userId}},
         "appli_id,access_key,user_id"},
        {"/wapi_gamedata/storeGameUserData/",
         {{"appli_id", APP},
          {"game_key", "1"},
          {"access_key", KEY},
          {"user_id", userId},
          {"game_data", "8_-6_0_2,8_-3_0_1,"},
          {"app_version", "1.0.0"}},
         "appli_id,game_key,access_key,user_id,game_data,app_version"},
        {"/wapi_gamedata/getGameUserData/", itemFields(userId),
         "appli_id,game_key,access_key,user_id"},
        {boardPath(userId, 311), {{"dummy", "2"}}, "dummy"},
        {boardPath(userId, 311),
         {{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "12345"}},
         "reg,access_key,score"},
    };
    // Sent through the game's own client, as the game sends them.
    int answered = 0;
    // Starting from -99 keeps "no document was delivered" apart from -1, which getInt gives for a
    // document without "ret".
    std::vector<int> rets(calls.size(), -99);
    for (size_t i = 0; i < calls.size(); ++i) {
        // The callback runs later, from the loop below, so the index is captured by value: by then
        // a reference could show another call's number. The other locals are captured by reference
        // and have to outlive the request.
        MyHelpers::postRequest(sServer->baseUrl() + calls[i].path, {}, calls[i].params,
                               MyHttpHelpers::JsonCallback([&, i](int status, engine::Json* root) {
                                   EXPECT_EQ(status, 200) << calls[i].path;
                                   if (root) rets[i] = root->getInt("ret", -1);
                                   ++answered;
                               }));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Sends one call at a time: for i = 0 it turns the engine's loop until answered is 1, for
        // i = 1 until it is 2. The deadline keeps a lost reply from hanging the suite, and the
        // short sleep leaves the processor to the server.
        while (answered <= static_cast<int>(i) && std::chrono::steady_clock::now() < deadline) {
            engine::Director::getInstance()->advance(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Comes before the ASSERT, which leaves the test on failure, so the director is reset either
    // way.
    engine::Director::getInstance()->reset();
    ASSERT_EQ(answered, static_cast<int>(calls.size()));
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(rets[i], 0) << calls[i].path;

    std::string log = sServer->log();
    // Looks for a part of a line, so anything the log writes before or after it does not matter.
    // Names, status and ret have to stand together in this exact form.
    for (const Call& call : calls) {
        std::string line = "POST " + call.path + " fields=" + call.fields + " status=200 ret=0";
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    // Values never reach the log: neither keys nor the stored text.
    EXPECT_EQ(log.find(KEY), std::string::npos);
    EXPECT_EQ(log.find(RANK_KEY), std::string::npos);
    EXPECT_EQ(log.find("8_-6_0_2"), std::string::npos);
}

TEST_F(ServerApiTest, RegistrationGivesFreshOpaqueIdsAndKeepsTheNickname) {
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        std::string id = registerUser("cat" + std::to_string(i));
        // The bad-input test relies on this shape: its unknown user is 32 times "f", which looks
        // like a real id and so is not refused for its form.
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        ids.insert(id);
    }
    // A set drops duplicates, so 20 entries after 20 registrations mean that no id was given
    // twice.
    EXPECT_EQ(ids.size(), 20u);

    std::string id = registerUser("ねこ太郎");
    // A nickname can be read back through a leader board entry, so the player needs a score before
    // the name can be checked. The Japanese text also shows that UTF-8 survives the form encoding,
    // the storage and the JSON.
    Reply board = submit(id, 77, "10");
    ASSERT_EQ(board.ret(), 0);
    EXPECT_EQ(board.doc["myBest"]["ranks"]["user_nickname"], "ねこ太郎");
}

TEST_F(ServerApiTest, ServerTimeIsTodayInUtc) {
    std::string id = registerUser("clock");
    Reply reply =
        post("/wapi_gamedata/getServerTime/",
             form({{"appli_id", APP}, {"game_key", "2"}, {"access_key", KEY}, {"user_id", id}}));
    ASSERT_EQ(reply.ret(), 0);
    std::string date = reply.doc.value("date", "");
    std::string time = reply.doc.value("time", "");
    EXPECT_TRUE(isDate(date)) << date;
    EXPECT_TRUE(isTime(time)) << time;
    // The game reads the clock as UTC; compared to the minute, the reply is now.
    std::time_t now = std::time(nullptr);
    std::tm sent{};
    // strptime fills in only the fields it parses, which is why the struct starts zeroed. timegm
    // then takes them as UTC, where mktime would apply the time zone of the test machine and be
    // hours off.
    ASSERT_NE(strptime((date + " " + time).c_str(), "%Y-%m-%d %H:%M:%S", &sent), nullptr);
    EXPECT_LE(std::abs(static_cast<long>(timegm(&sent) - now)), 60L) << date << " " << time;
}

TEST_F(ServerApiTest, OwnedItemsAreStoredPerUserAndGameKey) {
    std::string a = registerUser("items-a");
    std::string b = registerUser("items-b");
    Reply empty = post("/wapi_gamedata/getGameUserData/", form(itemFields(a)));
    // A user with nothing saved gets ret 2, not 0, yet still a full document with the date and an
    // empty list. That sets it apart from a refusal, which carries an "error" member.
    EXPECT_EQ(empty.ret(), 2);
    EXPECT_TRUE(isDate(empty.doc.value("date", "")));
    EXPECT_TRUE(empty.doc["list"].empty());

    auto store = [&](const std::string& user, const std::string& key, const std::string& data) {
        return post("/wapi_gamedata/storeGameUserData/", form({{"appli_id", APP},
                                                               {"game_key", key},
                                                               {"access_key", KEY},
                                                               {"user_id", user},
                                                               {"game_data", data},
                                                               {"app_version", "1.0"}}));
    };
    Reply stored = store(a, "1", "8_-6_0_2,8_-3_0_1,");
    EXPECT_EQ(stored.ret(), 0);
    EXPECT_TRUE(isTime(stored.doc.value("time", "")));
    EXPECT_EQ(storedItems(a), "8_-6_0_2,8_-3_0_1,");
    EXPECT_EQ(storedItems(b), "<ret 2>");

    EXPECT_EQ(store(a, "1", "").ret(), 0);  // the last save wins, even an empty one
    // An empty string here means ret 0 with empty text. Had the empty save deleted the record, the
    // helper would return "<ret 2>".
    EXPECT_EQ(storedItems(a), "");
    // storedItems reads game key 1, so an unchanged answer shows that the save under key 3 went to
    // a record of its own.
    EXPECT_EQ(store(a, "3", "other").ret(), 0);
    EXPECT_EQ(storedItems(a), "");
}

TEST_F(ServerApiTest, LeaderBoardsKeepEachPlayersBestAndRankFromOne) {
    // No other test may use this number or the one after it: the exact list of leaders is compared
    // below, and board + 1 is expected to be empty.
    const int board = 4311;
    std::string ann = registerUser("ann");
    std::string bob = registerUser("bob");
    std::string cid = registerUser("cid");
    std::string dan = registerUser("dan");

    // No entry yet: the board reads with no "myBest".
    Reply none = readBoard(ann, board);
    ASSERT_EQ(none.ret(), 0);
    EXPECT_FALSE(none.doc.contains("myBest"));
    EXPECT_TRUE(none.doc["rankings"].empty());

    // ann reaches 500 before cid does, and the expected order of the tie below depends on that
    // sequence.
    EXPECT_EQ(submit(ann, board, "500").ret(), 0);
    EXPECT_EQ(submit(bob, board, "900").ret(), 0);
    EXPECT_EQ(submit(cid, board, "500").ret(), 0);
    Reply lower = submit(bob, board, "100");  // a lower score does not replace the best
    ASSERT_EQ(lower.ret(), 0);
    // A reference into lower.doc, so it is valid only as long as that reply exists. The entry
    // describes the stored best and not the score just sent: 900 at rank 1, although 100 was
    // submitted.
    auto& mine = lower.doc["myBest"]["ranks"];
    EXPECT_EQ(mine["score"], "900");
    EXPECT_EQ(mine["ranking"], 1);
    EXPECT_EQ(mine["image_url"], "/common/img/common/user_default.png");

    Reply after = submit(dan, board, "20");
    ASSERT_EQ(after.ret(), 0);
    // A rank is one more than the number of players with a higher score. bob's 900 has none above
    // it and gives 1, ann and cid with 500 have one and give 2, and dan with 20 has three and
    // gives 4. Rank 3 is therefore skipped.
    EXPECT_EQ(after.doc["myBest"]["ranks"]["ranking"], 4);
    std::vector<std::pair<std::string, int>> leaders;
    for (auto& entry : after.doc["rankings"]) {
        // The score travels as a string while the rank is a number, and the comparisons in these
        // tests depend on that difference.
        ASSERT_TRUE(entry["ranks"]["score"].is_string());
        leaders.emplace_back(entry["ranks"]["user_nickname"], entry["ranks"]["ranking"]);
    }
    // Equal scores share a rank and keep the order in which they were reached.
    std::vector<std::pair<std::string, int>> expected = {
        {"bob", 1}, {"ann", 2}, {"cid", 2}, {"dan", 4}};
    EXPECT_EQ(leaders, expected);

    // The number in the path bounds the leading entries; other boards are separate.
    EXPECT_EQ(readBoard(ann, board, 2).doc["rankings"].size(), 2u);
    EXPECT_TRUE(readBoard(ann, board + 1).doc["rankings"].empty());
    // A player without a registration reads the board without an own entry.
    Reply anonymous = readBoard("", board);
    EXPECT_EQ(anonymous.ret(), 0);
    EXPECT_FALSE(anonymous.doc.contains("myBest"));
    EXPECT_EQ(anonymous.doc["rankings"].size(), 4u);
}

TEST_F(ServerApiTest, PlayersWithTheirOwnPictureGetItsPath) {
    std::string id = registerUser("pic");
    // Not a real picture: the server has to hand the bytes back unchanged, including the first
    // one, which is not valid UTF-8.
    std::string bytes = "\x89PNG fake picture";
    {
        // The server finds the picture by name, the user id plus ".png". The inner block closes
        // the stream, so all bytes are on disk before the next call makes the server look for
        // them.
        std::ofstream out(sWorkDir + "/pictures/" + id + ".png", std::ios::binary);
        out << bytes;
    }
    Reply reply = submit(id, 55, "1");
    ASSERT_EQ(reply.ret(), 0);
    std::string url = reply.doc["myBest"]["ranks"]["image_url"];
    EXPECT_EQ(url, "/user_img/" + id + ".png");
    // The query must not take part in the file lookup, so the address with "?dummy=123" still
    // gives the same picture. The body is compared directly, because these bytes do not parse as
    // JSON.
    Reply picture = post(url + "?dummy=123", "");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, bytes);
    EXPECT_EQ(post("/user_img/00.png", "").status, 404);
}

TEST_F(ServerApiTest, ApplicationParametersComeFromTheOperatorsFileAndFollowItsEdits) {
    std::string id = registerUser("params");
    auto fetch = [&](const std::string& user) {
        return post("/common_contents/pebblerun/app_data/pebblerun.json",
                    form({{"appli_id", APP}, {"access_key", KEY}, {"user_id", user}}));
    };
    Reply reply = fetch(id);
    ASSERT_EQ(reply.status, 200);
    ASSERT_EQ(reply.ret(), 0);
    // "ret" has to be the first member of the document. This can only be checked because
    // ordered_json keeps the order of the text, where the plain json type would sort the keys.
    EXPECT_EQ(reply.doc.begin().key(), "ret");
    EXPECT_TRUE(reply.doc["dailyPresentRandom"].is_array());
    EXPECT_TRUE(reply.doc["life"].contains("recoverySec"));
    EXPECT_TRUE(reply.doc["notification"]["unuseMessages"].is_array());
    EXPECT_TRUE(reply.doc["version"].contains("minVersionAndroid"));
    EXPECT_TRUE(reply.doc["initialMessage"].contains("revision"));
    EXPECT_TRUE(reply.doc.contains("message"));
    EXPECT_EQ(fetch("").ret(), 0);  // sent before registration too

    std::string file = sContent + "/app_params.json";
    // Kept so that the file can be put back at the end: the server and its content folder are
    // shared, and the test of the message picture reads this same document.
    std::string original;
    {
        std::ifstream in(file);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The stream closes when the lambda returns, so the text is completely written before the next
    // fetch. The server is never restarted here, so an edit has to show in the very next answer.
    auto write = [&](const std::string& text) {
        std::ofstream out(file, std::ios::trunc);
        out << text;
    };
    write(R"({"life":{"maxLife":8},"dailyPresentRandom":[-4]})");
    Reply edited = fetch(id);
    EXPECT_EQ(edited.doc["life"]["maxLife"], 8);
    // The file sent before had "recoverySec" and the new one does not. Its absence shows that the
    // document is replaced as a whole and not merged with earlier or built-in values.
    EXPECT_FALSE(edited.doc["life"].contains("recoverySec"));

    write("{ broken");
    Reply broken = fetch(id);
    // An unreadable file is reported as an error and not covered up with the last good document.
    // Putting the text back is enough to recover, as the last check shows.
    EXPECT_EQ(broken.status, 500);
    EXPECT_NE(broken.ret(), 0);
    write(original);
    EXPECT_EQ(fetch(id).ret(), 0);
}

TEST_F(ServerApiTest, HelpAndInfoPagesUseTheLinkCommands) {
    httplib::Client client("127.0.0.1", sServer->port());
    for (const char* page : {"/common_contents/pebblerun/help/index_ja.html",
                             "/common_contents/pebblerun/help/index_en.html"}) {
        auto res = client.Get(page);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
        for (const char* link :
             {"href=\"close:\"", "href=\"tutorial:\"", "href=\"review:\"", "href=\"mailto:"}) {
            EXPECT_NE(res->body.find(link), std::string::npos) << page << " " << link;
        }
    }
    for (const char* page :
         {"/common_contents/appinfo/android/ja/", "/common_contents/appinfo/android/en/"}) {
        auto res = client.Get(page);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << page;
        EXPECT_NE(res->body.find("href=\"mailto:"), std::string::npos);
    }
    // Every picture and style sheet a page names by a relative address is served.
    for (const char* page :
         {"/common_contents/pebblerun/help/index_ja.html",
          "/common_contents/pebblerun/help/index_en.html", "/common_contents/appinfo/android/ja/",
          "/common_contents/appinfo/android/en/"}) {
        auto res = client.Get(page);
        ASSERT_TRUE(res);
        // The folder against which relative addresses resolve: everything up to the last slash.
        // ".../help/index_ja.html" gives ".../help/", and an address that already ends in a slash
        // stays whole.
        const std::string dir = std::string(page).substr(0, std::string(page).rfind('/') + 1);
        // Leaving out ":" and "#" skips the command links such as "close:", the mailto links,
        // absolute addresses and fragments, so what remains is relative. The "re" delimiter is
        // needed because the pattern itself contains a bracket followed by a quote, which would
        // end a plain raw string.
        static const std::regex REF(R"re((?:src|href)="([^":#]+)")re");
        int pictures = 0;
        for (std::sregex_iterator it(res->body.begin(), res->body.end(), REF), end; it != end;
             ++it) {
            std::vector<std::string> parts;
            std::stringstream segments(dir + (*it)[1].str());
            // Resolves the address as a browser would, since the client does not do it here.
            // "/a/b/" with "../img/x.png" collects a and b, drops b at "..", then adds img and
            // x.png, giving "/a/img/x.png". A ".." at the root is ignored.
            for (std::string part; std::getline(segments, part, '/');) {
                if (part == "..") {
                    if (!parts.empty()) parts.pop_back();
                } else if (!part.empty() && part != ".") {
                    parts.push_back(part);
                }
            }
            std::string path;
            for (const std::string& part : parts) path += "/" + part;
            auto asset = client.Get(path.c_str());
            ASSERT_TRUE(asset) << path;
            EXPECT_EQ(asset->status, 200) << page << " names " << path;
            // The size check comes first because size() - 4 would wrap around for a shorter path.
            if (path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0) ++pictures;
        }
        // Without this the test would also pass if the pattern matched nothing and the loop never
        // ran.
        EXPECT_GT(pictures, 0) << page;
    }
    // Nothing outside the pages folder is reachable, nor the parameters file by plain GET.
    for (const char* path :
         {"/../app_params.json", "/common/../../app_params.json", "/%2e%2e/app_params.json",
          "/common_contents/pebblerun/app_data/pebblerun.json"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << path;
    }
}

TEST_F(ServerApiTest, BadInputIsRefusedWithANonZeroRetAndChangesNothing) {
    std::string user = registerUser("checks");
    // Sets the state that must survive: score 50 and one saved item text. The refused requests
    // carry other values, mostly 999 and "HACKED", so one that was stored would show in the checks
    // at the end.
    ASSERT_EQ(submit(user, 900, "50").ret(), 0);
    ASSERT_EQ(post("/wapi_gamedata/storeGameUserData/", form({{"appli_id", APP},
                                                              {"game_key", "1"},
                                                              {"access_key", KEY},
                                                              {"user_id", user},
                                                              {"game_data", "8_-2_0_1,"},
                                                              {"app_version", "1"}}))
                  .ret(),
              0);
    const std::string unknown(32, 'f');
    const std::string store = "/wapi_gamedata/storeGameUserData/";
    const std::string time = "/wapi_gamedata/getServerTime/";
    const std::string load = "/wapi_gamedata/getGameUserData/";
    const std::string params = "/common_contents/pebblerun/app_data/pebblerun.json";
    const std::string reg = "/rest/wapi/ranking/@regist_user/";
    // The order of the arguments differs from the order of the fields: the access key comes second
    // and the game key last. All four are strings, so a swap would compile.
    auto storeBody = [&](const std::string& app, const std::string& key, const std::string& id,
                         const std::string& gameKey) {
        return form({{"appli_id", app},
                     {"game_key", gameKey},
                     {"access_key", key},
                     {"user_id", id},
                     {"game_data", "HACKED"},
                     {"app_version", "1"}});
    };
    // The body is kept as finished text and not as Params, so that a case can hold what the form
    // helper would not write, such as "%zz".
    struct Case {
        std::string name;
        std::string path;
        std::string body;
    };
    // Some values sit on an edge. The long nickname has 17 characters, which are 51 bytes in
    // UTF-8, and 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number can
    // hold. "%ff%fe" is well formed as an escape and only fails as UTF-8 once decoded.
    const std::vector<Case> cases = {
        {"registration without nickname", reg, form({{"app_id", APP}})},
        {"registration for another app", reg, form({{"app_id", "44"}, {"nickname", "x"}})},
        {"registration with empty nickname", reg, form({{"app_id", APP}, {"nickname", ""}})},
        {"registration with 17 characters", reg,
         form({{"app_id", APP}, {"nickname", "ねこねこねこねこねこねこねこねこね"}})},
        {"registration with invalid UTF-8", reg, "app_id=43&nickname=%ff%fe"},
        {"registration with a control character", reg,
         form({{"app_id", APP}, {"nickname", "a\nb"}})},
        {"malformed escape", reg, "app_id=43&nickname=%zz"},
        {"field given twice", reg, "app_id=43&nickname=a&nickname=b"},
        {"time without user", time,
         form({{"appli_id", APP}, {"game_key", "2"}, {"access_key", KEY}})},
        {"time for unknown user", time,
         form({{"appli_id", APP}, {"game_key", "2"}, {"access_key", KEY}, {"user_id", unknown}})},
        {"time with empty user", time,
         form({{"appli_id", APP}, {"game_key", "2"}, {"access_key", KEY}, {"user_id", ""}})},
        {"time with wrong key", time,
         form({{"appli_id", APP}, {"game_key", "2"}, {"access_key", "x"}, {"user_id", user}})},
        {"time with wrong app", time,
         form({{"appli_id", "1"}, {"game_key", "2"}, {"access_key", KEY}, {"user_id", user}})},
        {"time with bad game key", time,
         form({{"appli_id", APP}, {"game_key", "x"}, {"access_key", KEY}, {"user_id", user}})},
        {"load for unknown user", load, form(itemFields(unknown))},
        {"load with a long user id", load, form(itemFields(std::string(5000, 'a')))},
        {"params with wrong key", params,
         form({{"appli_id", APP}, {"access_key", RANK_KEY}, {"user_id", user}})},
        {"params for unknown user", params,
         form({{"appli_id", APP}, {"access_key", KEY}, {"user_id", unknown}})},
        {"params without user field", params, form({{"appli_id", APP}, {"access_key", KEY}})},
        {"store with wrong key", store, storeBody(APP, "wrong", user, "1")},
        {"store with the ranking key", store, storeBody(APP, RANK_KEY, user, "1")},
        {"store for another app", store, storeBody("99", KEY, user, "1")},
        {"store for unknown user", store, storeBody(APP, KEY, unknown, "1")},
        {"store with game key 0", store, storeBody(APP, KEY, user, "0")},
        {"store without app_version", store,
         form({{"appli_id", APP},
               {"game_key", "1"},
               {"access_key", KEY},
               {"user_id", user},
               {"game_data", "HACKED"}})},
        {"store with oversized data", store,
         form({{"appli_id", APP},
               {"game_key", "1"},
               {"access_key", KEY},
               {"user_id", user},
               {"game_data", std::string(5000, 'x')},
               {"app_version", "1"}})},
        {"store with SQL in the user id", store, storeBody(APP, KEY, "' OR '1'='1", "1")},
        {"score with wrong key", boardPath(user, 900),
         form({{"reg", "1"}, {"access_key", KEY}, {"score", "999"}})},
        {"score without key", boardPath(user, 900), form({{"reg", "1"}, {"score", "999"}})},
        {"score for unknown user", boardPath(unknown, 900),
         form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "999"}})},
        {"score for nobody", boardPath("", 900),
         form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "999"}})},
        {"negative score", boardPath(user, 900),
         form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "-5"}})},
        {"score with letters", boardPath(user, 900),
         form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "99x"}})},
        {"score beyond 32 bits", boardPath(user, 900),
         form({{"reg", "1"}, {"access_key", RANK_KEY}, {"score", "4294967296"}})},
        {"reg other than 1", boardPath(user, 900),
         form({{"reg", "2"}, {"access_key", RANK_KEY}, {"score", "999"}})},
        {"board read without dummy", boardPath(user, 900), ""},
        {"board 0", boardPath(user, 0), form({{"dummy", "2"}})},
        {"board not a number", "/ranking/ja/" + user + "/x/5/leader_board_f/",
         form({{"dummy", "2"}})},
        {"unknown language", boardPath(user, 900, 5, "fr"), form({{"dummy", "2"}})},
        {"zero entries", boardPath(user, 900, 0), form({{"dummy", "2"}})},
        {"read for unknown user", boardPath(unknown, 900), form({{"dummy", "2"}})},
    };
    for (const Case& c : cases) {
        Reply reply = post(c.path, c.body);
        // A refused parameters call must not pass for the document: it is never a 200.
        if (c.path == params) {
            EXPECT_EQ(reply.status, 403) << c.name;
        } else {
            // Elsewhere a refusal is an ordinary HTTP answer, and only "ret" and "error" tell the
            // caller that it failed.
            EXPECT_EQ(reply.status, 200) << c.name;
        }
        // Gives the next check its meaning: ret() is -1 for anything that is not an object, so a
        // missing answer would pass there as a refusal.
        EXPECT_TRUE(reply.doc.is_object()) << c.name << ": " << reply.body;
        EXPECT_NE(reply.ret(), 0) << c.name << ": " << reply.body;
        EXPECT_TRUE(reply.doc.contains("error")) << c.name;
    }
    // Nothing was stored by any of them, and the server still answers.
    EXPECT_EQ(storedItems(user), "8_-2_0_1,");
    Reply board = readBoard(user, 900);
    ASSERT_EQ(board.ret(), 0);
    EXPECT_EQ(board.doc["myBest"]["ranks"]["score"], "50");
    // One entry means that the submissions for the unknown user and for the empty id did not add a
    // player either.
    EXPECT_EQ(board.doc["rankings"].size(), 1u);
    // An oversized body is turned away before any handler sees it.
    EXPECT_EQ(post(store, std::string(100000, 'a')).status, 413);
}

TEST_F(ServerApiTest, StopsCleanlyOnSigtermAndKeepsItsData) {
    // A process of its own, because stopping the shared server would break the tests that run
    // after this one.
    ServerProcess other;
    std::string error;
    std::string dir = sWorkDir + "/restart";
    ASSERT_TRUE(other.start(DP_SERVER_BINARY, dir, {"--content", sContent}, error)) << error;
    httplib::Client client("127.0.0.1", other.port());
    auto res = client.Post("/rest/wapi/ranking/@regist_user/", "app_id=43&nickname=keep",
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    std::string id = ordered_json::parse(res->body).value("userId", "");
    ASSERT_FALSE(id.empty());
    // Zero means that the server ended by itself after SIGTERM. If it had to be killed after the
    // waiting time, stop() would return -1.
    EXPECT_EQ(other.stop(), 0);
    // Has to be read before the second start, which empties the log file.
    EXPECT_NE(other.log().find("stopped"), std::string::npos);

    // The same directory means the same database file, and this is what carries the user over to
    // the second run.
    ASSERT_TRUE(other.start(DP_SERVER_BINARY, dir, {"--content", sContent}, error)) << error;
    // The server picks a free port at each start, so the first client may point to the wrong one
    // and a new client is needed.
    httplib::Client again("127.0.0.1", other.port());
    auto time = again.Post("/wapi_gamedata/getServerTime/",
                           "appli_id=43&game_key=2&access_key=" + KEY + "&user_id=" + id,
                           "application/x-www-form-urlencoded");
    ASSERT_TRUE(time);
    // The time call refuses unknown users, so ret 0 proves that the registration survived the
    // restart.
    EXPECT_EQ(ordered_json::parse(time->body).value("ret", -1), 0);
    EXPECT_EQ(other.stop(), 0);
}

TEST_F(ServerApiTest, RankingPathSegmentsAreDecodedOneByOne) {
    // An encoded "/" stays inside its segment, and "%" arrives as itself.
    Reply reply = post("/ranking/ja/a%2Fb%25c/311/5/leader_board_f/", form({{"dummy", "2"}}));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.ret(), 14) << reply.body;
    EXPECT_EQ(reply.doc.value("userId", ""), "a/b%c") << reply.body;
    // A registered id read through an encoded path is the same board.
    std::string id = registerUser("encoded");
    ASSERT_EQ(submit(id, 312, "77").ret(), 0);
    std::string encoded;
    static const char HEX[] = "0123456789abcdef";
    for (char c : id) {
        // Writes each character as an escape: "a" is 0x61, so the high half gives 6, the low half
        // gives 1 and the result is "%61". The cast keeps the shift from working on a negative
        // char, which would index outside HEX.
        const unsigned char u = static_cast<unsigned char>(c);
        encoded.push_back('%');
        encoded.push_back(HEX[u >> 4]);
        encoded.push_back(HEX[u & 15]);
    }
    // The score was submitted under "ja" and is read here under "en": the language in the path
    // does not select another board.
    Reply board = post("/ranking/en/" + encoded + "/312/5/leader_board_f/", form({{"dummy", "2"}}));
    ASSERT_EQ(board.ret(), 0) << board.body;
    EXPECT_EQ(board.doc["myBest"]["ranks"]["score"], "77");
    // Three ways to spoil the id: an escape cut short by the next slash, an encoded zero byte, and
    // a plain slash that shifts the later segments by one.
    for (const char* broken :
         {"/ranking/ja/a%2/311/5/leader_board_f/", "/ranking/ja/a%00b/311/5/leader_board_f/",
          "/ranking/ja/a/b/311/5/leader_board_f/"}) {
        Reply bad = post(broken, form({{"dummy", "2"}}));
        EXPECT_NE(bad.ret(), 0) << broken << ": " << bad.body;
    }
}

TEST_F(ServerApiTest, MessagePicturesNameThisServerAndAreServed) {
    std::string id = registerUser("pictures");
    Reply reply = post("/common_contents/pebblerun/app_data/pebblerun.json",
                       form({{"appli_id", APP}, {"access_key", KEY}, {"user_id", id}}));
    ASSERT_EQ(reply.ret(), 0);
    const std::string picture = reply.doc["message"].value("image", "");
    // The address has to contain the port, which is only known once the server has started. It
    // therefore cannot stand in the copied content and has to be filled in by the server when it
    // answers.
    EXPECT_EQ(picture, sServer->baseUrl() + "/common_contents/pebblerun/message/news.png");
    httplib::Client client("127.0.0.1", sServer->port());
    auto got = client.Get("/common_contents/pebblerun/message/news.png");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->get_header_value("Content-Type"), "image/png");
    // A PNG file starts with the byte 0x89 followed by these three letters, so the comparison
    // begins at index 1.
    EXPECT_EQ(got->body.substr(1, 3), "PNG");
}

TEST_F(ServerApiTest, OwnedItemsOutsideTheGamesTypesAndCountsAreRefused) {
    const std::string user = registerUser("item-bounds");
    auto store = [&](const std::string& key, const std::string& data) {
        return post("/wapi_gamedata/storeGameUserData/", form({{"appli_id", APP},
                                                               {"game_key", key},
                                                               {"access_key", KEY},
                                                               {"user_id", user},
                                                               {"game_data", data},
                                                               {"app_version", "1.0"}}))
            .ret();
    };
    // The outermost values that are accepted: -10 and -2 in the second field, 0 and 999 in the
    // last. The refused cases below lie just beyond them, with -11, -1, 1000 and -1.
    ASSERT_EQ(store("1", "8_-10_0_0,8_-2_0_999,"), 0);
    struct Case {
        const char* data;
        bool taken;
    };
    // Besides the ranges this covers the form: every entry has four fields and ends with a comma,
    // also the last one, so "8_-6_0_1" is refused while the empty text is accepted. 99999999999
    // does not fit in 32 bits and must not wrap into the accepted range.
    const Case cases[] = {
        {"", true},
        {"8_-6_0_2,8_-3_0_1,", true},
        {"8_-1_0_1,", false},
        {"8_-11_0_1,", false},
        {"8_-6_0_1000,", false},
        {"8_-6_0_-1,", false},
        {"8_-6_0_1", false},
        {"8_-6_0,", false},
        {"8_-6_0_1_5,", false},
        {"8x-6y0z1,", false},
        {"8_-6_0_ 1,", false},
        {"8_-6_0_99999999999,", false},
    };
    // Follows what the server should hold: it starts with the text saved above and moves on only
    // when a case is accepted. After a refusal the earlier text has to be intact, so the order of
    // the cases affects what is expected.
    std::string last = "8_-10_0_0,8_-2_0_999,";
    for (const Case& c : cases) {
        const int ret = store("1", c.data);
        EXPECT_EQ(ret == 0, c.taken) << c.data << " ret " << ret;
        if (c.taken) last = c.data;
        EXPECT_EQ(storedItems(user), last) << "after " << c.data;
    }
    // Other game keys hold what the game puts there, unchecked.
    EXPECT_EQ(store("3", "8_-1_0_5000,"), 0);
}

}  // namespace
