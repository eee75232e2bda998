// A loopback server that answers with a chosen fault: a status and a body, or no answer at all
// (the reply is held until the server is destroyed, so a client sees a time-out). Given the real
// server's address, it answers only the paths that match a pattern and passes every other call
// through, so one call of a flow can fail while the rest of it runs as usual.
#pragma once

#include <memory>
#include <string>

namespace accountflow {

class FaultyServer {
  public:
    // Every call gets the fault.
    FaultyServer(int status, std::string body, bool silent);
    // Calls whose path matches `faultyPaths` (a regular expression) get the fault; the others
    // go to the server at `passTo` and come back with its reply.
    FaultyServer(int status, std::string body, bool silent, std::string faultyPaths,
                 std::string passTo);
    ~FaultyServer();
    FaultyServer(const FaultyServer&) = delete;
    FaultyServer& operator=(const FaultyServer&) = delete;

    std::string url() const;
    // Calls answered (or held) with the fault so far.
    int faults() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

}  // namespace accountflow
