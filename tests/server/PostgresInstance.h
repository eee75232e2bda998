// A private PostgreSQL server for tests and benchmarks: initdb into a fresh temporary folder, a
// server listening only on a Unix socket there, stopped and removed at the end. When run as root
// the server runs as the postgres system user, as PostgreSQL requires.
#pragma once

#include <string>

class PostgresInstance {
  public:
    PostgresInstance() = default;
    ~PostgresInstance();
    PostgresInstance(const PostgresInstance&) = delete;
    PostgresInstance& operator=(const PostgresInstance&) = delete;

    // The folder of initdb and pg_ctl, or "" when PostgreSQL is not installed.
    static std::string binDir();

    // Creates the cluster in a new temporary folder named after `prefix` and starts it; false
    // with `error` (and the server's log) when it does not come up.
    bool start(const std::string& prefix, std::string& error);
    bool createDatabase(const std::string& name, std::string& error);
    void stop();

    // The address the game server takes with --db.
    std::string url(const std::string& database) const;

  private:
    // Runs a PostgreSQL program from binDir() (as the postgres user when root); its exit code.
    int run(const std::string& program, const std::string& arguments) const;

    std::string mDir;
    bool mRunning = false;
};
