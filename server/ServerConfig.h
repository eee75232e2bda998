// What the reference game server is started with: where it listens, its files and its keys.
#pragma once

#include <string>

struct ServerConfig {
    int port = 0;  // 0 picks a free port
    // Operator files: the application-parameters document and pages/ (static pages, pictures).
    std::string contentDir;
    // The SQLite database; created when missing.
    std::string databasePath;
    // Players' own pictures, "<user id>.png"; none when empty.
    std::string picturesDir;
    std::string appliId = "43";
    std::string wapiAccessKey = "Qm2rTz8wLp5sVx1N";
    std::string rankingAccessKey = "a3c5d1e0b9f27d6c";
    // Server worker threads; each keep-alive connection holds one while it is open.
    int threads = 64;
    bool logRequests = true;
};
