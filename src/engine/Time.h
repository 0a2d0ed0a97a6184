#pragma once
// Per-frame time values. The application samples its clock once at the start of every frame and
// everything inside the frame reads these values, so one frame sees one time.

namespace TOVAMI::Engine {

class Time {
public:
    // Scaled seconds since the previous frame, capped by MaximumDeltaTime (the first frame's
    // step is measured from start-up).
    float DeltaTime() const { return deltaTime_; }
    // Real seconds since the previous frame (not scaled, not capped).
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    // DeltaTime smoothed over recent frames (exponential average, weight 0.2 for the newest).
    float SmoothDeltaTime() const { return smoothDeltaTime_; }
    // Game time: the sum of DeltaTime since start-up, seconds.
    float GameTime() const { return static_cast<float>(gameTime_); }
    double GameTimeAsDouble() const { return gameTime_; }
    // Real seconds since start-up at the start of this frame (not scaled).
    float UnscaledTime() const { return static_cast<float>(realtime_); }
    double RealtimeSinceStartup() const { return realtime_; }
    // Multiplies DeltaTime; 0 freezes game time (waits in game time and scaled tweens stop).
    float TimeScale() const { return timeScale_; }
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // Frames begun since start-up: 1 during the first frame.
    long long FrameCount() const { return frameCount_; }
    // Upper bound of one frame's scaled step, seconds (a stall does not leap the game forward).
    float MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds; }

    // Called by the application at the start of a frame with the real seconds since start-up.
    void BeginFrame(double realtimeSinceStartup);

private:
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float smoothDeltaTime_ = 0;
    double gameTime_ = 0;
    double realtime_ = 0;
    float timeScale_ = 1;
    float maximumDeltaTime_ = 0.33333334f;
    long long frameCount_ = 0;
};

}  // namespace TOVAMI::Engine
