// Other players and what the reference server holds, made and read over its HTTP interface as
// any client would, for the flow tests that run the game against it: a player registered with
// a nickname, a score posted on a board, a board read back.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/server/ServerProcess.h"

namespace flowtest {

// The board access key of the shipped settings, which the reference server is started with.
inline constexpr const char* RANKING_ACCESS_KEY = "a3c5d1e0b9f27d6c";

// A player registered on the server with `nickname`; their id ("" on failure).
inline std::string registerOnServer(const ServerProcess& server, const std::string& nickname) {
    httplib::Client client("127.0.0.1", server.port());
    auto reg = client.Post("/rest/wapi/ranking/@regist_user/",
                           httplib::Params{{"app_id", "43"}, {"nickname", nickname}});
    EXPECT_TRUE(reg && reg->status == 200);
    if (!reg) return "";
    return nlohmann::json::parse(reg->body, nullptr, false).value("userId", "");
}

// Posts `score` for player `id` on `board` without a replay (kept unverified).
inline bool postScore(const ServerProcess& server, const std::string& id, int board, int score) {
    httplib::Client client("127.0.0.1", server.port());
    auto posted = client.Post(
        ("/ranking/en/" + id + "/" + std::to_string(board) + "/5/leader_board_f/").c_str(),
        std::string("reg=1&access_key=") + RANKING_ACCESS_KEY + "&score=" + std::to_string(score),
        "application/x-www-form-urlencoded");
    EXPECT_TRUE(posted && posted->status == 200);
    return posted && posted->status == 200;
}

// Board `board` as the server shows it to player `id`: "myBest" and the top `leaders` under
// "rankings" (a null document when the server could not be read).
inline nlohmann::json readBoard(const ServerProcess& server, const std::string& id, int board,
                                int leaders = 5) {
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Post(("/ranking/en/" + id + "/" + std::to_string(board) + "/" +
                            std::to_string(leaders) + "/leader_board_f/")
                               .c_str(),
                           "dummy=1", "application/x-www-form-urlencoded");
    if (!res || res->status != 200) return nullptr;
    return nlohmann::json::parse(res->body, nullptr, false);
}

}  // namespace flowtest
