// The store's choice of backend and its shared rules.
#include "server/Store.h"

#include <cstdio>

#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

Store::~Store() {
    close();
}

bool Store::isPostgresAddress(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::string Store::describe(const std::string& address) {
    if (!isPostgresAddress(address)) return address;
    // postgresql://user:password@host/... : the password is not for the log.
    size_t scheme = address.find("://") + 3;
    size_t at = address.find('@', scheme);
    size_t colon = address.find(':', scheme);
    if (at == std::string::npos || colon == std::string::npos || colon > at) return address;
    return address.substr(0, colon + 1) + "***" + address.substr(at);
}

bool Store::open(const std::string& address, std::string& error) {
    close();
    if (isPostgresAddress(address)) {
        mBackend = std::make_unique<PostgresStore>();
    } else {
        mBackend = std::make_unique<SqliteStore>();
    }
    if (!mBackend->open(address, error)) {
        mBackend.reset();
        return false;
    }
    return true;
}

void Store::close() {
    mBackend.reset();
    for (KnownUsers& shard : mKnown) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        shard.ids.clear();
    }
}

Store::Result Store::checked(Result result, const char* what) {
    if (result == Result::FAILED) {
        std::fprintf(stderr, "store: %s: %s\n", what, mBackend->lastError().c_str());
    }
    return result;
}

Store::Result Store::createUser(const std::string& userId, const std::string& nickname) {
    if (!mBackend) return Result::FAILED;
    return checked(mBackend->createUser(userId, nickname), "create user");
}

Store::KnownUsers& Store::knownShard(const std::string& userId) {
    return mKnown[std::hash<std::string>{}(userId) % SHARDS];
}

Store::Result Store::findUser(const std::string& userId, std::string* nickname) {
    if (!mBackend) return Result::FAILED;
    KnownUsers& shard = knownShard(userId);
    if (!nickname) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        if (shard.ids.count(userId)) return Result::OK;
    }
    Result found = checked(mBackend->findUser(userId, nickname), "find user");
    if (found == Result::OK) {
        std::lock_guard<std::mutex> lock(shard.mutex);
        shard.ids.insert(userId);
    }
    return found;
}

Store::Result Store::loadGameData(const std::string& userId, int gameKey, std::string& data) {
    if (!mBackend) return Result::FAILED;
    return checked(mBackend->loadGameData(userId, gameKey, data), "load game data");
}

Store::Result Store::storeGameData(const std::string& userId, int gameKey, const std::string& data,
                                   const std::string& appVersion) {
    if (!mBackend) return Result::FAILED;
    return checked(mBackend->storeGameData(userId, gameKey, data, appVersion), "store game data");
}

Store::Result Store::submitScore(int board, const std::string& userId, int64_t score, int leaders,
                                 Board& out, bool verified, bool onlyVerified) {
    if (!mBackend) return Result::FAILED;
    Result written = checked(mBackend->submitScore(board, userId, score, verified), "submit score");
    if (written != Result::OK) return written;
    return readBoard(board, userId, leaders, out, onlyVerified);
}

Store::Result Store::readBoard(int board, const std::string& userId, int leaders, Board& out,
                               bool onlyVerified) {
    if (!mBackend) return Result::FAILED;
    out = Board();
    return checked(mBackend->readBoard(board, userId, leaders, onlyVerified, out), "read board");
}

std::string Store::lastError() const {
    return mBackend ? mBackend->lastError() : "no store open";
}

void Store::rankLeaders(std::vector<Entry>& leaders) {
    for (size_t i = 0; i < leaders.size(); ++i) {
        const Entry* before = i ? &leaders[i - 1] : nullptr;
        leaders[i].ranking =
            before && before->score == leaders[i].score && before->verified == leaders[i].verified
                ? before->ranking
                : static_cast<int>(i) + 1;
    }
}
