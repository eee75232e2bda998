// Where the time before the first frame goes: the launch marks the end of each step (window,
// renderer, first scene), and the loaders time what they do (sheets, image decoding, text,
// layouts, sounds, the store) until the first frame is shown. Each thread keeps a trace of its own
// (loaders also run on the simulator's and the tests' threads), so the launch's report is the
// main thread's; costs nothing once finished.
#pragma once

#include <string>

namespace engine {

class StartupTrace {
  public:
    // The step named `step` ended now (steps follow each other).
    static void mark(const char* step);

    // Adds the time from construction to destruction to `category` (nested categories each
    // count their own time: a layout's time includes the sheets it loads).
    class Scope {
      public:
        explicit Scope(const char* category);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        const char* mCategory;
        double mStart;
    };

    // Stops recording (after the first frame).
    static void finish();
    static bool isRecording();
    // "window 80 ms, renderer 20 ms, ...; inside them: sheets 3 x 90 ms, ..." from `origin`
    // (seconds on the steady clock).
    static std::string report(double origin);
    // Forgets everything and records again (tests).
    static void reset();

    // Seconds on the steady clock.
    static double now();
};

}  // namespace engine
