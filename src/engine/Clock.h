#pragma once
// Injected clocks. Nothing in the engine or the game reads the wall clock directly: the
// application samples one IClock at the start of each frame and everything else reads the frame's
// values (Time.h). Tests and the headless backend drive a ManualClock.

#include <chrono>

namespace TOVAMI::Engine {

class IClock {
public:
    virtual ~IClock() = default;
    // Monotonic seconds since an arbitrary origin.
    virtual double NowSeconds() const = 0;
};

// Advanced by hand: tests and the headless backend.
class ManualClock final : public IClock {
public:
    explicit ManualClock(double start = 0) : now_(start) {}
    double NowSeconds() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_;
};

// The machine's monotonic clock; only the desktop backend hands it to the application.
class SteadyClock final : public IClock {
public:
    SteadyClock() : origin_(std::chrono::steady_clock::now()) {}
    double NowSeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
    }

private:
    std::chrono::steady_clock::time_point origin_;
};

// Whole-millisecond stopwatch over an injected clock (start, stop, continue, reset).
class Stopwatch {
public:
    explicit Stopwatch(const IClock& clock) : clock_(&clock) {}
    void Start();            // starts or continues; no effect while running
    void Stop();             // keeps the elapsed time
    void Reset();            // stops and clears
    void Restart() { Reset(); Start(); }
    bool IsRunning() const { return running_; }
    double ElapsedSeconds() const;
    long long ElapsedMilliseconds() const;  // whole milliseconds, rounded down

private:
    const IClock* clock_;
    double accumulated_ = 0;
    double startedAt_ = 0;
    bool running_ = false;
};

// Frame-rate cap: when the next frame may begin. A target of 0 or less leaves frames uncapped.
class FrameLimiter {
public:
    void SetTargetFrameRate(int framesPerSecond) { target_ = framesPerSecond; }
    int TargetFrameRate() const { return target_; }
    // Given the start time of the frame that just ran, the earliest start of the next one. The
    // schedule follows whole frame periods so that small oversleeps do not drift the rate; after a
    // stall of more than one period it restarts from `frameStart`.
    double NextFrameStart(double frameStart);

private:
    int target_ = -1;
    double next_ = -1;
};

}  // namespace TOVAMI::Engine
