// The one source of time: the system clock in the game, a manual clock in tests, the simulator
// and benchmarks, so that wall-clock rules and the frame loop always agree.
#pragma once

namespace engine {

class ManualClock;

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since some fixed origin (the Unix epoch for the system clock).
    virtual double now() const = 0;
    // This clock when it is moved by hand, else nullptr (asked on every frame of a run in
    // virtual time, where a cast would cost more than the frame's own bookkeeping).
    virtual ManualClock* asManual() { return nullptr; }

    // The clock everyone reads; the system clock unless a manual one was installed.
    static Clock& current();
    // Installs `clock` (not owned) as the current clock; nullptr restores the system clock.
    static void setCurrent(Clock* clock);
};

class SystemClock : public Clock {
  public:
    double now() const override;
};

class ManualClock : public Clock {
  public:
    explicit ManualClock(double start = 1'700'000'000.0) : mNow(start) {}
    double now() const override { return mNow; }
    ManualClock* asManual() override { return this; }
    void advance(double seconds) { mNow += seconds; }
    void set(double seconds) { mNow = seconds; }

  private:
    double mNow;
};

}  // namespace engine
