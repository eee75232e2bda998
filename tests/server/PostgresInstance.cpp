// initdb, pg_ctl and createdb driven for a throw-away PostgreSQL cluster.
#include "tests/server/PostgresInstance.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/server/ServerProcess.h"

namespace fs = std::filesystem;

namespace {
// With no TCP listener, the number only forms part of the socket's file name inside mDir, so
// several instances can use the same one without clashing.
constexpr const char* PORT = "5432";

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
}  // namespace

PostgresInstance::~PostgresInstance() {
    stop();
}

std::string PostgresInstance::binDir() {
    // The environment variable wins and is returned unchecked, ahead of the search.
    if (const char* dir = std::getenv("DP_POSTGRES_BINDIR")) return dir;
    // Debian keeps each major version's programs in its own folder; take the newest.
    std::vector<std::string> found;
    // With an error code the iterator does not throw when the folder is missing; the loop is
    // simply skipped and the result is empty.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        if (fs::exists(entry.path() / "bin" / "initdb")) {
            found.push_back((entry.path() / "bin").string());
        }
    }
    if (found.empty()) return "";
    // Versions are compared as numbers, taken from the folder above bin. As text, 9 would sort
    // after 10 and the older version would be chosen.
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(fs::path(a).parent_path().filename().c_str()) <
               std::atoi(fs::path(b).parent_path().filename().c_str());
    });
    return found.back();
}

int PostgresInstance::run(const std::string& program, const std::string& arguments) const {
    std::string command;
    if (geteuid() == 0) command = "runuser -u postgres -- ";
    command.append("'").append(binDir()).append("/").append(program).append("' ");
    command.append(arguments).append(" >>'").append(mDir).append("/commands.log' 2>&1");
    int status = std::system(command.c_str());
    // A program ended by a signal has no exit code and gives -1, so callers can treat any non-zero
    // value as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PostgresInstance::start(const std::string& prefix, std::string& error) {
    if (binDir().empty()) {
        error = "PostgreSQL is not installed (scripts/deps installs it)";
        return false;
    }
    mDir = makeTempDir(fs::path(prefix).filename().string());
    if (mDir.empty()) {
        error = "no temporary folder";
        return false;
    }
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        // The programs run as postgres when the caller is root, so that user must own the folder
        // before initdb creates the data directory in it.
        if (!user || chown(mDir.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error = "no postgres system user to run the server as";
            return false;
        }
    }
    if (run("initdb", "-D '" + mDir + "/data' -A trust -U postgres -E UTF8 --locale=C --no-sync") !=
        0) {
        error = "initdb failed: " + readAll(fs::path(mDir) / "commands.log");
        return false;
    }
    // Turning off syncing trades crash safety for speed, which costs nothing here because the
    // cluster is deleted afterwards.
    std::string options = "-c listen_addresses='' -k '" + mDir + "' -p " + PORT +
                          " -c fsync=off -c synchronous_commit=off -c max_connections=300";
    // The -w flag makes pg_ctl wait, for up to 60 seconds, until the server accepts connections,
    // so createDatabase() can follow at once.
    if (run("pg_ctl", "-D '" + mDir + "/data' -l '" + mDir + "/server.log' -w -t 60 -o \"" +
                          options + "\" start") != 0) {
        error = "the PostgreSQL server did not start: " + readAll(fs::path(mDir) / "server.log");
        return false;
    }
    mRunning = true;
    return true;
}

bool PostgresInstance::createDatabase(const std::string& name, std::string& error) {
    // A host that begins with a slash is taken as the socket's folder, not as a network name.
    if (run("createdb", "-h '" + mDir + "' -p " + PORT + " -U postgres '" + name + "'") != 0) {
        error = "createdb failed: " + readAll(fs::path(mDir) / "commands.log");
        return false;
    }
    return true;
}

std::string PostgresInstance::url(const std::string& database) const {
    return "postgresql://postgres@/" + database + "?host=" + mDir + "&port=" + PORT;
}

void PostgresInstance::stop() {
    if (mRunning) {
        // Immediate mode skips the orderly shutdown, as the data is about to be removed, and -w
        // waits for the server to end before its folder goes.
        run("pg_ctl", "-D '" + mDir + "/data' -m immediate -w stop");
        mRunning = false;
    }
    if (!mDir.empty()) {
        // Errors go into `ec` because this also runs from the destructor, where an exception would
        // end the program.
        std::error_code ec;
        fs::remove_all(mDir, ec);
        // An empty mDir and a false mRunning make a second call do nothing, so the destructor may
        // follow an explicit stop().
        mDir.clear();
    }
}
