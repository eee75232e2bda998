// A one-line progress bar on stderr, redrawn in place; drawn only when stderr is a terminal (or
// when asked), so that logs and pipes get clean output.
#pragma once

#include <cstdio>
#include <string>

class ProgressBar {
  public:
    ProgressBar(int total, bool enabled, std::FILE* out = stderr);
    ~ProgressBar();

    void update(int done, const std::string& label);
    // Clears the line.
    void finish();
    bool isEnabled() const { return mEnabled; }

    // The text of the bar: "[#####.....]  12/40  TA-3".
    static std::string render(int done, int total, const std::string& label, int width);
    static bool isTerminal(std::FILE* out);

  private:
    int mTotal;
    bool mEnabled;
    std::FILE* mOut;
    bool mDrawn = false;
};
