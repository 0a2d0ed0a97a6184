/*
 * Simulates particles on the CPU and draws them as one mesh. Play or Simulate calls Restart when
 * needed, then Update feeds frame time through Advance to Step, which moves and removes old
 * particles before Emit adds new ones. Render turns the live ones into four vertices each,
 * rebuilding its mesh at most once per frame. playing_ stays true until emission has ended and the
 * last particle is gone, while paused_ only holds Update back. Random draws come from one seeded
 * sequence, so their number and order are part of the result.
 */
#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"

namespace TOVAMI::Engine {

namespace {
constexpr float LargestStep = 1.0f / 30.0f;    // keeps motion smooth after a long frame
constexpr float SimulateStep = 1.0f / 60.0f;   // Simulate's steps, whatever the frame rate
}  // namespace

float ParticleSystem::Random01() {
    // xorshift32: tiny, and the same on every platform.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // The top 24 bits fit a float exactly, so the result runs from 0 up to 16777215/16777216 and
    // never reaches 1.
    return static_cast<float>(random_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Restart() {
    particles_.clear();
    particles_.reserve(static_cast<std::size_t>(std::max(0, settings_.MaxParticles)));
    // Zero is replaced because xorshift would stay at zero for good.
    random_ = settings_.Seed != 0 ? settings_.Seed : 1;
    time_ = 0;
    rateEmitted_ = 0;
    cycleTime_ = -std::max(0.0f, settings_.StartDelay);
    emitting_ = true;
    playing_ = true;
}

template <class F>
void ParticleSystem::ForEachChildSystem(const F& action) {
    // Depth first over the node's descendants without building a list (played per hit).
    struct Walk {
        static void Children(const Node& node, const F& action) {
            for (int i = 0; i < node.ChildCount(); ++i) {
                const Node& child = node.Child(i);
                if (ParticleSystem* system = child.GetComponent<ParticleSystem>()) action(*system);
                Children(child, action);
            }
        }
    };
    Walk::Children(GetNode(), action);
}

void ParticleSystem::Reserve() {
    // A negative limit becomes 0, as the cast would turn it into a huge size. 100 particles need
    // 400 vertices and 600 indices.
    const auto count = static_cast<std::size_t>(std::max(0, settings_.MaxParticles));
    particles_.reserve(count);
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    mesh_->Name = "Particles";
    mesh_->Vertices.reserve(count * 4);
    mesh_->Uvs.reserve(count * 4);
    mesh_->Colors.reserve(count * 4);
    mesh_->Indices.reserve(count * 6);
}

void ParticleSystem::Play(bool withChildren) {
    if (!playing_) Restart();
    paused_ = false;
    // The walk already reaches every descendant, so each is played without its own children, which
    // would otherwise be visited again.
    if (withChildren) ForEachChildSystem([](ParticleSystem& child) { child.Play(false); });
}

void ParticleSystem::Pause() {
    if (playing_) paused_ = true;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) Clear();
    if (particles_.empty()) {
        playing_ = false;
        paused_ = false;
    }
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Simulate(float seconds, bool restart, bool withChildren) {
    if (withChildren) ForEachChildSystem([&](ParticleSystem& child) { child.Simulate(seconds, restart, false); });
    if (restart || !playing_) Restart();
    while (seconds > 0) {
        // Fixed steps make the result independent of the frame rate: 0.04 s runs as two steps of
        // 1/60 s and one of about 0.0067 s.
        const float step = std::min(seconds, SimulateStep);
        Step(step);
        seconds -= step;
    }
    // An effect that finished within the time is left unpaused, so the next Play starts it over.
    if (playing_) paused_ = true;
}

void ParticleSystem::Advance(float seconds) {
    while (seconds > 0 && playing_) {
        // A 0.05 s frame runs as about 0.033 s and 0.017 s; the loop also stops once the effect
        // finishes.
        const float step = std::min(seconds, LargestStep);
        Step(step);
        seconds -= step;
    }
}

void ParticleSystem::Awake() {
    if (settings_.PlayOnAwake) Play();
}

void ParticleSystem::Update() {
    if (!playing_ || paused_) return;
    const Engine::Time& frame = App().GetTime();
    Advance(settings_.UnscaledTime ? frame.UnscaledDeltaTime() : frame.DeltaTime());
}

void ParticleSystem::Emit(int count) {
    const Node& node = GetNode();
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < settings_.MaxParticles; ++i) {
        Vector3 direction(0, 1, 0);
        Vector3 position(0);
        switch (settings_.Shape) {
            case ParticleShape::Sphere: {
                const float z = Random01() * 2.0f - 1.0f;
                const float angle = Random01() * 2.0f * Pi;
                // A uniform height and angle spread the directions evenly over the sphere; the
                // clamp keeps rounding from giving sqrt a negative value.
                const float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
                direction = Vector3(ring * std::cos(angle), ring * std::sin(angle), z);
                // The cube root fills the ball evenly: the inner half of the radius holds an
                // eighth of the volume, and a draw of 0.125 gives 0.5.
                position = direction * (settings_.Radius * std::cbrt(Random01()));
                break;
            }
            case ParticleShape::Circle: {
                const float angle = Random01() * 2.0f * Pi;
                direction = Vector3(std::cos(angle), std::sin(angle), 0);
                // The square root does the same for area: a draw of 0.25 lands at half the radius.
                position = direction * (settings_.Radius * std::sqrt(Random01()));
                break;
            }
            case ParticleShape::Cone: {
                const float tilt = Random01() * settings_.ConeAngle * Deg2Rad;
                const float around = Random01() * 2.0f * Pi;
                direction = Vector3(std::sin(tilt) * std::cos(around), std::cos(tilt), std::sin(tilt) * std::sin(around));
                break;
            }
            case ParticleShape::Fan: {
                const float tilt = (Random01() * 2.0f - 1.0f) * settings_.ConeAngle * Deg2Rad;
                direction = Vector3(std::sin(tilt), std::cos(tilt), 0);
                position = Vector3((Random01() * 2.0f - 1.0f) * settings_.Radius, 0, 0);
                break;
            }
        }
        Particle p;
        // Each Pick takes one random number even when Min equals Max, so giving a range some
        // spread doesn't shift the other draws. Reordering these lines would change what a seed
        // produces.
        p.Lifetime = Pick(settings_.StartLifetime);
        const float speed = Pick(settings_.StartSpeed);
        p.Size = Pick(settings_.StartSize);
        p.Rotation = Pick(settings_.StartRotation);
        p.AngularVelocity = Pick(settings_.AngularVelocity);
        p.StartColor = settings_.StartColorA + (settings_.StartColorB - settings_.StartColorA) * Random01();
        p.Position = position;
        p.Velocity = direction * speed;
        if (settings_.WorldSpace) {
            p.Position = node.TransformPoint(position);
            p.Velocity = node.TransformDirection(p.Velocity);
        }
        p.Age = 0;
        // Render divides by Lifetime, so a particle without a positive one is dropped here.
        if (p.Lifetime > 0) particles_.push_back(p);
    }
}

// Ageing and removal come before emission, so dead particles free room under MaxParticles, and new
// ones start at age 0 and first move in the next step. Drag can stop a particle but not reverse
// it: a Drag of 40 over 1/30 s gives a keep of 0, not -0.33.
void ParticleSystem::Step(float seconds) {
    // Existing particles age and move.
    const float keep = std::max(0.0f, 1.0f - settings_.Drag * seconds);
    for (Particle& p : particles_) {
        p.Age += seconds;
        p.Position += p.Velocity * seconds;
        p.Velocity = (p.Velocity + settings_.Acceleration * seconds) * keep;
        p.Rotation += p.AngularVelocity * seconds;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.Age >= p.Lifetime; });

    // Emission over [cycleTime_, cycleTime_ + seconds), cycle by cycle.
    float remaining = seconds;
    const float duration = settings_.Duration;
    // One step may cross several cycles: a looping Duration of 0.02 in a 0.033 s step runs a full
    // cycle and then 0.013 s of the next.
    while (emitting_ && remaining > 0) {
        if (cycleTime_ < 0) {  // the start delay
            const float wait = std::min(remaining, -cycleTime_);
            cycleTime_ += wait;
            remaining -= wait;
            continue;
        }
        const float end = std::min(cycleTime_ + remaining, std::max(duration, 0.0f));
        if (end <= cycleTime_ && cycleTime_ < duration) break;  // a step too small to move the cycle on
        // The interval excludes its end, so a burst due on a step boundary fires once, in the
        // later step. A Duration of 0 leaves the interval empty, so there every burst with a Time
        // of at least 0 fires together at the start.
        for (const ParticleBurst& burst : settings_.Bursts)
            if (burst.Time >= cycleTime_ && (burst.Time < end || (duration <= 0 && cycleTime_ == 0))) Emit(burst.Count);
        // Counted from the cycle's start, so rounding never drifts; the epsilon puts a particle
        // due exactly at `end` (in exact arithmetic) into this step.
        const int due = static_cast<int>(std::floor(settings_.RateOverTime * end + 1e-4f));
        // A negative difference emits nothing. Particles refused by MaxParticles still count as
        // emitted and aren't caught up later.
        Emit(due - rateEmitted_);
        rateEmitted_ = std::max(rateEmitted_, due);
        remaining -= end - cycleTime_;
        cycleTime_ = end;
        if (cycleTime_ >= duration) {
            if (settings_.Looping && duration > 0) {
                cycleTime_ = 0;
                rateEmitted_ = 0;
            } else {
                emitting_ = false;
            }
        }
    }
    time_ += seconds;
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
        paused_ = false;
    }
}

void ParticleSystem::Render(IRenderer& renderer) const {
    if (particles_.empty()) return;
    const Node& node = GetNode();
    const long long frame = App().GetTime().FrameCount();
    if (!mesh_) mesh_ = std::make_shared<Mesh>();
    if (builtFrame_ != frame) {
        builtFrame_ = frame;
        // Refilled in place: the buffers keep their capacity from frame to frame.
        Mesh& mesh = *mesh_;
        mesh.Name = "Particles";
        mesh.Vertices.clear();
        mesh.Uvs.clear();
        mesh.Colors.clear();
        mesh.Indices.clear();
        // World-space vertices are drawn with an identity Model, so the node's rotation has to go
        // into the quad axes here; otherwise Model supplies it.
        const Quaternion orientation = settings_.WorldSpace ? node.Rotation() : IdentityRotation();
        static constexpr Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        static constexpr Vector2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const bool stretch = settings_.VelocityStretch > 0;
        for (const Particle& p : particles_) {
            const float t = Clamp01(p.Age / p.Lifetime);
            // With a power of 2, half a life gives 0.75; a SizeAtEnd of 3 then makes the size
            // factor 2.5.
            const float grown = settings_.SizeEasePower == 1 ? t : 1.0f - std::pow(1.0f - t, settings_.SizeEasePower);
            const float half = p.Size * LerpUnclamped(1.0f, settings_.SizeAtEnd, grown) * 0.5f;
            const Color color = p.StartColor * (Colors::White + (settings_.ColorAtEnd - Colors::White) * t);
            float halfWidth = half * settings_.QuadScale.x;
            float halfHeight = half * settings_.QuadScale.y;
            // The quad's own axes in the simulation space: along its rotation, or along its motion.
            Vector3 across(std::cos(p.Rotation * Deg2Rad), std::sin(p.Rotation * Deg2Rad), 0);
            Vector3 along(-across.y, across.x, 0);
            if (stretch) {
                const Vector3 velocity = settings_.WorldSpace ? glm::inverse(orientation) * p.Velocity : p.Velocity;
                const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
                // A particle nearly at rest in the XY plane has no direction to follow and keeps
                // its rotation; the test also avoids dividing by zero.
                if (speed > 1e-6f) {
                    along = Vector3(velocity.x / speed, velocity.y / speed, 0);
                    across = Vector3(along.y, -along.x, 0);
                }
                halfHeight *= 1.0f + speed * settings_.VelocityStretch;
            }
            const Vector3 right = orientation * across * halfWidth;
            const Vector3 up = orientation * along * halfHeight;
            const auto base = static_cast<std::uint32_t>(mesh.Vertices.size());
            for (int c = 0; c < 4; ++c) {
                mesh.Vertices.push_back(p.Position + right * corners[c].x + up * corners[c].y);
                mesh.Uvs.push_back(uvs[c]);
                mesh.Colors.push_back(color);
            }
            // Same corner order as Mesh::Quad, shifted by base: the second particle uses 4, 6, 5,
            // 4, 7, 6.
            for (const std::uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) mesh.Indices.push_back(base + i);
        }
        ++mesh.Version;
    }
    MeshDraw draw;
    draw.MeshData = mesh_.get();
    draw.MaterialData = material_.get();
    draw.Model = settings_.WorldSpace ? Matrix4x4(1) : node.LocalToWorldMatrix();
    draw.SortingOrder = SortingOrder();
    draw.Tag = node.Name();
    renderer.DrawMesh(draw);
}

}  // namespace TOVAMI::Engine
