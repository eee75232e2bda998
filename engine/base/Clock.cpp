// System and manual clocks.
#include "engine/base/Clock.h"

#include <chrono>

namespace engine {

namespace {
SystemClock gSystemClock;
Clock* gCurrent = &gSystemClock;
}  // namespace

Clock& Clock::current() { return *gCurrent; }

void Clock::setCurrent(Clock* clock) { gCurrent = clock ? clock : &gSystemClock; }

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
