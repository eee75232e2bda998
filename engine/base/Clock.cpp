// System and manual clocks.
#include "engine/base/Clock.h"

#include <chrono>

namespace engine {

namespace {
SystemClock gSystemClock;
// Per thread: each headless game on its own thread has its own manual clock.
thread_local Clock* gCurrent = &gSystemClock;
}  // namespace

Clock& Clock::current() {
    return *gCurrent;
}

void Clock::setCurrent(Clock* clock) {
    gCurrent = clock ? clock : &gSystemClock;
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace engine
