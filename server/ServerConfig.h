// What the reference game server is started with: where it listens, its files, its keys and its
// limits.
#pragma once

#include <string>

struct ServerConfig {
    // A numeric address: 127.0.0.1 for one machine, 0.0.0.0 (or a private address) behind a load
    // balancer.
    std::string listenAddress = "127.0.0.1";
    int port = 0;  // 0 picks a free port
    // Operator files: the application-parameters document and pages/ (static pages, pictures).
    std::string contentDir;
    // The store: a SQLite file (created when missing) or a postgresql:// address.
    std::string databasePath;
    // Players' own pictures, "<user id>.png"; none when empty.
    std::string picturesDir;
    std::string appliId = "43";
    std::string wapiAccessKey = "Qm2rTz8wLp5sVx1N";
    std::string rankingAccessKey = "a3c5d1e0b9f27d6c";
    // Worker threads running requests (0: one per CPU it may use). Idle and slow connections
    // hold none.
    int threads = 0;
    int maxConnections = 10000;
    // 0: no bound (behind a load balancer every connection comes from its address).
    int maxConnectionsPerAddress = 256;
    int headTimeoutMs = 10000;
    int bodyTimeoutMs = 10000;
    int idleTimeoutMs = 15000;
    // HTTPS when both are set (PEM files).
    std::string tlsCertificate;
    std::string tlsKey;
    // Score checks: the verifier program ("" finds droppiece-verifier beside the server), its
    // processes (0: half the CPUs it may use) and the time limit of one check.
    bool verifyScores = true;
    std::string verifierProgram;
    int verifyWorkers = 0;
    int verifyTimeLimitMs = 3000;
    // Per-board rules for scores whose replay fails its check (JSON; see server/README.md).
    std::string boardsFile;
    bool logRequests = true;
};
