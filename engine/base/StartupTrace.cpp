// The start-up steps and categories, kept in small vectors.
#include "engine/base/StartupTrace.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

// Collects timings in one trace per thread: mark() appends a step with its end time, a Scope adds
// its lifetime to a category, and report() turns both into one line. finish() stops the recording
// but keeps what was gathered for report(), while reset() empties it and records again. Names are
// kept as bare pointers, so they must outlive the trace, as string literals do.
struct Step {
    const char* name;
    double at;
};
struct Category {
    const char* name;
    double seconds = 0;
    int count = 0;
};
struct Trace {
    bool recording = true;
    std::vector<Step> steps;
    std::vector<Category> categories;
};

Trace& trace() {
    thread_local Trace t;
    return t;
}

}  // namespace

double StartupTrace::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void StartupTrace::mark(const char* step) {
    Trace& t = trace();
    if (t.recording) t.steps.push_back({step, now()});
}

// A start of 0 marks a scope opened while nothing was recorded; the destructor skips it even if
// recording has resumed since.
StartupTrace::Scope::Scope(const char* category)
    : mCategory(category), mStart(trace().recording ? now() : 0) {}

StartupTrace::Scope::~Scope() {
    Trace& t = trace();
    if (!t.recording || mStart == 0) return;
    const double seconds = now() - mStart;
    for (Category& c : t.categories) {
        // Compares the text, since equal literals may have different addresses.
        if (std::strcmp(c.name, mCategory) == 0) {
            c.seconds += seconds;
            ++c.count;
            return;
        }
    }
    t.categories.push_back({mCategory, seconds, 1});
}

void StartupTrace::finish() {
    trace().recording = false;
}

bool StartupTrace::isRecording() {
    return trace().recording;
}

void StartupTrace::reset() {
    trace() = Trace{};
}

std::string StartupTrace::report(double origin) {
    const Trace& t = trace();
    std::string out;
    double last = origin;
    for (const Step& s : t.steps) {
        if (!out.empty()) out += ", ";
        // Each step runs from the mark before it: with origin 10.00, marks at 10.08 and 10.10
        // print 80 ms and 20 ms.
        out += formatString("%s %.0f ms", s.name, (s.at - last) * 1000);
        last = s.at;
    }
    if (!t.categories.empty()) {
        out += "; inside them:";
        for (size_t i = 0; i < t.categories.size(); ++i) {
            const Category& c = t.categories[i];
            // The time shown is the category's total, not the time per scope.
            out +=
                formatString("%s %s %d x %.1f ms", i ? "," : "", c.name, c.count, c.seconds * 1000);
        }
    }
    return out;
}

}  // namespace engine
