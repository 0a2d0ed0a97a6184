#pragma once
// Sprite particles for hit effects and menu ambience: an emitter on a node with a rate and bursts
// per cycle, start values picked between two limits, straight motion with acceleration and drag,
// size and colour changing linearly over a particle's life. Each particle is a quad in the node's
// XY plane (facing the node's −Z, like a Quad mesh), optionally stretched along its motion; the
// whole system is one mesh draw. Play and Simulate act on the systems of child nodes too, so an
// effect made of several systems (a ring, sparks, a flash) starts as one.
//
// Deterministic: the random sequence restarts from Seed whenever the effect restarts, so a rewound
// effect plays exactly as before, and the same run gives the same particles.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Math.h"
#include "engine/Render.h"
#include "engine/Renderers.h"

namespace TOVAMI::Engine {

// A value picked uniformly between Min and Max.
struct ParticleRange {
    float Min = 0;
    float Max = 0;
};

enum class ParticleShape : std::uint8_t {
    Sphere,  // from a ball of Radius, moving outwards in every direction
    Circle,  // from a disc of Radius in the node's XY plane, moving outwards in that plane
    Cone,    // from the node's origin, moving along +Y within ConeAngle degrees
    Fan,     // from a segment of 2 × Radius along X, moving in the XY plane within ConeAngle degrees of +Y
};

struct ParticleBurst {
    float Time = 0;  // seconds into the cycle
    int Count = 0;
};

struct ParticleSettings {
    float Duration = 1;     // seconds of one emission cycle
    bool Looping = false;   // cycles repeat until Stop
    bool PlayOnAwake = false;
    float StartDelay = 0;   // seconds before the first cycle
    ParticleRange StartLifetime{0.5f, 0.5f};  // seconds
    ParticleRange StartSpeed{1, 1};            // units per second
    ParticleRange StartSize{0.2f, 0.2f};       // units
    ParticleRange StartRotation{0, 0};         // degrees about the node's Z
    ParticleRange AngularVelocity{0, 0};       // degrees per second
    Color StartColorA{1, 1, 1, 1};             // start colours are picked between A and B
    Color StartColorB{1, 1, 1, 1};
    Vector3 Acceleration{0};  // units per second², in the simulation space
    float Drag = 0;           // fraction of the speed lost per second
    float RateOverTime = 0;   // particles per second while a cycle runs
    std::vector<ParticleBurst> Bursts;
    int MaxParticles = 100;
    ParticleShape Shape = ParticleShape::Sphere;
    float Radius = 0;
    float ConeAngle = 25;
    float SizeAtEnd = 1;              // size factor reached at the end of a life
    // How the size moves towards SizeAtEnd: 1 linearly; above 1 fast at first, then slowing
    // (the factor follows 1 − (1 − t)^SizeEasePower of the life fraction t).
    float SizeEasePower = 1;
    Vector2 QuadScale{1, 1};          // width and height of a particle's quad, as factors of its size
    // Above 0: the quad's height follows the motion in the XY plane and is lengthened by
    // speed × VelocityStretch (streaks); 0: quads keep their rotation.
    float VelocityStretch = 0;
    Color ColorAtEnd{1, 1, 1, 0};     // colour factor reached at the end of a life (fades out)
    bool WorldSpace = false;  // particles stay where they were emitted when the node moves
    bool UnscaledTime = false;
    std::uint32_t Seed = 1;
};

class ParticleSystem final : public Renderer {
public:
    ParticleSettings& Settings() { return settings_; }
    const ParticleSettings& Settings() const { return settings_; }
    bool Looping() const { return settings_.Looping; }
    void SetLooping(bool looping) { settings_.Looping = looping; }
    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    // Starts the effect, or resumes it when paused; a finished effect starts over. With
    // `withChildren`, the systems on child nodes (active or not) do the same.
    void Play(bool withChildren = true);
    // Holds time and particles where they are.
    void Pause();
    // Ends emission; live particles run out, or vanish at once with `clear`.
    void Stop(bool clear = false);
    // Removes every live particle.
    void Clear();
    // Moves the effect to `seconds` and pauses it: with `restart` from its start (particles cleared,
    // random sequence restarted), otherwise onwards from where it is. Simulate(0) rewinds. With
    // `withChildren`, the systems on child nodes too.
    void Simulate(float seconds, bool restart = true, bool withChildren = true);
    // Makes room for MaxParticles particles and their mesh, so that playing allocates nothing.
    // Call once the settings are final (pooled effects call it when they are made).
    void Reserve();

    // Started, not paused and not finished (a finished effect emits no more and has no particles).
    bool IsPlaying() const { return playing_ && !paused_; }
    bool IsPaused() const { return paused_; }
    bool IsEmitting() const { return playing_ && emitting_; }
    // Started and not finished, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int ParticleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds since the effect started (delay included).
    float Time() const { return time_; }

    // Runs the simulation for `seconds` (Update does this with the frame's step while playing).
    void Advance(float seconds);

    void Render(IRenderer& renderer) const override;

protected:
    void Awake() override;
    void Update() override;

private:
    struct Particle {
        Vector3 Position;
        Vector3 Velocity;
        float Age;
        float Lifetime;
        float Size;
        float Rotation;
        float AngularVelocity;
        Color StartColor;
    };
    void Restart();
    // Calls `action` on the systems of every descendant node, depth first.
    template <class F>
    void ForEachChildSystem(const F& action);
    float Random01();
    float Pick(const ParticleRange& range) { return LerpUnclamped(range.Min, range.Max, Random01()); }
    void Emit(int count);
    void Step(float seconds);

    ParticleSettings settings_;
    std::shared_ptr<Material> material_;
    std::vector<Particle> particles_;
    float time_ = 0;           // since the start, delay included
    float cycleTime_ = 0;      // in the current cycle; negative during the start delay
    int rateEmitted_ = 0;      // particles the rate emitted in this cycle
    std::uint32_t random_ = 1;
    bool playing_ = false;
    bool paused_ = false;
    bool emitting_ = false;
    mutable std::shared_ptr<Mesh> mesh_;
    mutable long long builtFrame_ = -1;
};

}  // namespace TOVAMI::Engine
