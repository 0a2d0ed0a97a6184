/*
 * Paints the hit effects' pictures in code and builds each accuracy's effect from them as a small
 * tree of particle systems. The image functions give Paint a shape that returns alpha; CurrentKit
 * turns the results into textures and shared materials. DefaultEffect pairs a look with that kit
 * in a callable, and calling it runs BuildEffect, which sets up the systems through Burst and adds
 * the HitEffectControl that plays them. The kit is cached weakly, so it lives only while someone
 * holds it.
 */
#include "gameplay/HitEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/Application.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "gameplay/HitFeedback.h"

namespace TOVAMI::Gameplay::Effects {

namespace {

using Engine::Color;

// Eases from 0 at edge0 to 1 at edge1, flat at both ends: Smooth(0.9, 1, 0.95) has t = 0.5 and
// gives 0.5. The edges must differ, as their distance is the divisor.
float Smooth(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// A white picture whose alpha is `shape(x, y)` with x, y running −1 … 1 over the pixel centres.
template <class Shape>
Engine::Image Paint(int width, int height, const Shape& shape) {
    Engine::Image image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::size_t i = 0;
    for (int row = 0; row < height; ++row) {
        // Sampling at centres keeps the picture symmetric: 4 rows give −0.75, −0.25, 0.25 and
        // 0.75.
        const float y = (static_cast<float>(row) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
        for (int column = 0; column < width; ++column) {
            const float x = (static_cast<float>(column) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            // Shapes may overshoot: FlashImage's sum reaches 1.45 at y = 0, and 1.45 × 255 = 370
            // would wrap to 114 in a byte.
            const float alpha = std::clamp(shape(x, y), 0.0f, 1.0f);
            // Transparent pixels are white too, so filtering between pixels brings in no dark
            // fringe.
            image.Pixels[i++] = 255;
            image.Pixels[i++] = 255;
            image.Pixels[i++] = 255;
            image.Pixels[i++] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
        }
    }
    return image;
}

// A bell curve that is 1 at x = 0, about 0.37 at ±width and 0.02 at twice that.
float Gauss(float x, float width) { return std::exp(-(x * x) / (width * width)); }

}  // namespace

Engine::Image RingImage(int size) {
    return Paint(size, size, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        const float band = Gauss(r - 0.8f, 0.075f);
        const float inner = 0.22f * Gauss(r - 0.62f, 0.22f);  // a faint glow inside the band
        // r reaches about 1.41 in the corners; the fade brings alpha to 0 by r = 1, so the quad's
        // square outline does not show.
        return (band + inner) * (1.0f - Smooth(0.9f, 1.0f, r));
    });
}

Engine::Image GlowImage(int size) {
    return Paint(size, size, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        const float halo = (1.0f - r) * (1.0f - r);
        // The halo's square grows again past r = 1: near a corner, r = 1.41 would give 0.7 × 0.17
        // = 0.12, so all outside the circle is cut.
        return r >= 1 ? 0.0f : std::max(Gauss(r, 0.3f), 0.7f * halo);
    });
}

Engine::Image SparkImage(int width, int height) {
    return Paint(width, height, [](float x, float y) {
        // Brightest a little ahead of the middle, so a streak has a head and a fading tail.
        const float along = y > 0.2f ? Gauss(y - 0.2f, 0.55f) : Gauss(y - 0.2f, 0.9f);
        // The curve alone would still leave about 0.12 at the front edge and 0.17 at the tail's, a
        // hard cut; the last factor clears both ends by |y| = 0.97.
        return Gauss(x, 0.38f) * along * (1.0f - Smooth(0.75f, 0.97f, std::abs(y)));
    });
}

Engine::Image FlashImage(int width, int height) {
    return Paint(width, height, [](float x, float y) {
        const float ends = 1.0f - Smooth(0.55f, 1.0f, std::abs(x));
        // A narrow bright line on a wider, weaker glow. Only x needs a fade, since the wide curve
        // is already below 0.01 at y = ±1.
        return (Gauss(y, 0.12f) + 0.45f * Gauss(y, 0.45f)) * ends;
    });
}

Engine::Image PuffImage(int size) {
    return Paint(size, size, [](float x, float y) {
        const float r = std::sqrt(x * x + y * y);
        // The angle jumps from π to −π on one side. The rim's waves use the whole factors 5 and 9,
        // so they meet there; 5.5 would leave a notch. The rim stays between 0.70 and 0.94, inside
        // the quad.
        const float angle = std::atan2(y, x);
        // An uneven rim and a soft, lumpy inside: reads as smoke rather than light.
        const float rim = 0.82f + 0.07f * std::sin(5.0f * angle) + 0.05f * std::sin(9.0f * angle + 1.3f);
        const float lumps = 0.8f + 0.2f * std::sin(7.0f * x + 2.0f) * std::sin(6.0f * y + 0.7f);
        return (1.0f - Smooth(rim * 0.35f, rim, r)) * lumps * 0.9f;
    });
}

// ---- shared art and materials --------------------------------------------------------------

namespace {

// One renderer's pictures and the materials every effect shares (the colour is per particle, so
// the accuracies share materials and their draws batch together).
struct Kit {
    std::shared_ptr<const EffectArt> Art;
    std::shared_ptr<Engine::Material> Ring, Glow, Spark, Flash, Puff;
};

std::shared_ptr<Engine::Material> EffectMaterial(const char* name, std::shared_ptr<const Engine::Texture> texture,
                                                 Engine::BlendMode blend) {
    auto material = std::make_shared<Engine::Material>();
    material->Name = name;
    material->MainTexture = std::move(texture);
    material->Blend = blend;
    material->RenderQueue = 3100;  // over the notes
    return material;
}

std::shared_ptr<const EffectArt> MakeArt(Engine::IRenderer* renderer) {
    auto art = std::make_shared<EffectArt>();
    if (!renderer) return art;
    art->Ring = renderer->CreateTexture(RingImage(128), "HitEffect_Ring");
    art->Glow = renderer->CreateTexture(GlowImage(64), "HitEffect_Glow");
    art->Spark = renderer->CreateTexture(SparkImage(16, 64), "HitEffect_Spark");
    art->Flash = renderer->CreateTexture(FlashImage(128, 32), "HitEffect_Flash");
    art->Puff = renderer->CreateTexture(PuffImage(64), "HitEffect_Puff");
    return art;
}

std::shared_ptr<const Kit> CurrentKit() {
    // Kept while effects use it; a new renderer (another application) gets its own.
    static std::weak_ptr<const Kit> cached;
    static const Engine::IRenderer* cachedFor = nullptr;
    const Engine::Application* app = Engine::Application::TryCurrent();
    Engine::IRenderer* renderer = app ? app->GetRenderer() : nullptr;
    if (auto kit = cached.lock(); kit && cachedFor == renderer) return kit;
    auto kit = std::make_shared<Kit>();
    kit->Art = MakeArt(renderer);
    kit->Ring = EffectMaterial("HitEffect_Ring", kit->Art->Ring, Engine::BlendMode::Additive);
    kit->Glow = EffectMaterial("HitEffect_Glow", kit->Art->Glow, Engine::BlendMode::Additive);
    kit->Spark = EffectMaterial("HitEffect_Spark", kit->Art->Spark, Engine::BlendMode::Additive);
    kit->Flash = EffectMaterial("HitEffect_Flash", kit->Art->Flash, Engine::BlendMode::Additive);
    // Alpha blending lets the puff cover what lies behind it; additive blending could only
    // brighten it and would look like light.
    kit->Puff = EffectMaterial("HitEffect_Puff", kit->Art->Puff, Engine::BlendMode::Alpha);
    cached = kit;
    cachedFor = renderer;
    return kit;
}

// ---- looks ---------------------------------------------------------------------------------

const EffectLook PreciseLook{
    "HitEffect - Precise",
    Color(1.0f, 0.8f, 0.32f, 1),  Color(1.0f, 0.97f, 0.86f, 1),
    Color(1.0f, 0.9f, 0.55f, 1),  Color(1.0f, 0.72f, 0.2f, 1),
    1.3f, 3.2f, 0.36f, 3.4f, 14, 12.0f, false,
};
// Values go by position in EffectLook's order, so a member added in the middle there shifts them.
// From RingSize on: start size 1.1, growth 2.8, life 0.32 s, flash width 3, 8 sparks at up to 9
// units per second.
const EffectLook GreatLook{
    "HitEffect - Great",
    Color(0.38f, 0.7f, 1.0f, 1),  Color(0.8f, 0.92f, 1.0f, 0.85f),
    Color(0.7f, 0.88f, 1.0f, 1),  Color(0.35f, 0.65f, 1.0f, 1),
    1.1f, 2.8f, 0.32f, 3.0f, 8, 9.0f, false,
};
// With Puff set, BuildEffect uses the ring values for the cloud and CoreColor for the wisps; the
// spark colours and the three zeros are not read.
const EffectLook BlurLook{
    "HitEffect - Blur",
    Color(0.58f, 0.46f, 0.8f, 0.7f), Color(0.5f, 0.42f, 0.7f, 0.5f),
    Color(0.5f, 0.42f, 0.7f, 0.5f), Color(0.5f, 0.42f, 0.7f, 0.5f),
    2.3f, 1.6f, 0.42f, 0, 0, 0, true,
};

// A system drawing `count` particles emitted at once and standing still.
Engine::ParticleSystem& Burst(Engine::Node& node, const std::shared_ptr<Engine::Material>& material, int count,
                              float size, float growth, float life, const Color& color) {
    auto& particles = node.AddComponent<Engine::ParticleSystem>();
    Engine::ParticleSettings& s = particles.Settings();
    s.Duration = 0.1f;
    s.Looping = false;
    // A pooled effect has to wait for TryPlay instead of starting when it is built.
    s.PlayOnAwake = false;
    s.Bursts = {{0, count}};
    // The cap equals the burst, so a caller that raises the burst count must raise this too.
    s.MaxParticles = count;
    s.Shape = Engine::ParticleShape::Circle;
    s.Radius = 0;
    s.StartSpeed = {0, 0};
    s.StartLifetime = {life, life};
    s.StartSize = {size, size};
    s.SizeAtEnd = growth;
    s.StartColorA = color;
    s.StartColorB = color;
    s.ColorAtEnd = Color(1, 1, 1, 0);
    particles.SetSharedMaterial(material);
    return particles;
}

// The root system sits on the effect's own node and is the one HitEffectControl receives; the
// others are direct children. Their order counts, as ShowHitEffect turns child 0: Wisps for a
// puff, Core otherwise.
Controls::HitEffectControl& BuildEffect(Engine::Node& parent, const EffectLook& look, const Kit& kit) {
    Engine::Node& node = parent.CreateChild(look.Name);
    Engine::ParticleSystem* root = nullptr;
    if (look.Puff) {
        // A dull cloud that swells and thins, and a few wisps drifting up the track.
        root = &Burst(node, kit.Puff, 1, look.RingSize, look.RingGrowth, look.RingLife, look.RingColor);
        root->Settings().SizeEasePower = 2;
        Engine::Node& wisps = node.CreateChild("Wisps");
        auto& drift = Burst(wisps, kit.Puff, 4, 0.6f, 1.6f, 0.4f, look.CoreColor);
        Engine::ParticleSettings& s = drift.Settings();
        s.Shape = Engine::ParticleShape::Fan;
        s.ConeAngle = 50;
        s.Radius = 0.6f;
        s.StartSpeed = {0.5f, 1.3f};
        s.StartSize = {0.6f, 0.9f};
        s.StartLifetime = {0.3f, 0.42f};
        s.Drag = 2.5f;
        s.Seed = 7;
    } else {
        // The expanding ring (root), a white-hot core, the flash on the line, then the sparks.
        root = &Burst(node, kit.Ring, 1, look.RingSize, look.RingGrowth, look.RingLife, look.RingColor);
        root->Settings().SizeEasePower = 2.5f;
        Burst(node.CreateChild("Core"), kit.Glow, 1, look.RingSize * 1.7f, 0.4f, 0.22f, look.CoreColor);
        auto& flash = Burst(node.CreateChild("Flash"), kit.Flash, 1, look.FlashWidth, 1.2f, 0.24f, look.CoreColor);
        flash.Settings().QuadScale = {1, 0.2f};
        flash.Settings().SizeEasePower = 2;
        auto& sparks = Burst(node.CreateChild("Sparks"), kit.Spark, look.SparkCount, 0.3f, 0.3f, 0.4f,
                             look.SparkColorA);
        // Ranges replace the single size, life and speed that Burst set. Speeds run from 35% of
        // SparkSpeed up to all of it: 4.2 to 12 for Precise, 3.15 to 9 for Great.
        Engine::ParticleSettings& s = sparks.Settings();
        s.Shape = Engine::ParticleShape::Fan;
        s.ConeAngle = 72;
        s.Radius = 0.7f;
        s.StartSpeed = {look.SparkSpeed * 0.35f, look.SparkSpeed};
        s.StartSize = {0.24f, 0.36f};
        s.StartLifetime = {0.26f, 0.45f};
        s.StartColorB = look.SparkColorB;
        s.Drag = 2.6f;
        s.Acceleration = Engine::Vector3(0, -7, 0);
        s.VelocityStretch = 0.14f;
        s.Seed = 11;
    }
    // Room for every particle up front: a hit plays without allocating.
    root->Reserve();
    // Reaches direct children only; a system nested deeper would not get its room here.
    for (int i = 0; i < node.ChildCount(); ++i)
        if (auto* part = node.Child(i).GetComponent<Engine::ParticleSystem>()) part->Reserve();
    return node.AddComponent<Controls::HitEffectControl>(*root);
}

}  // namespace

// The result keeps the pictures alive but not the kit: once no DefaultEffect callable holds that,
// the next call makes new art.
std::shared_ptr<const EffectArt> CurrentArt() { return CurrentKit()->Art; }

const EffectLook& LookOf(HitAccuracy accuracy) {
    switch (accuracy) {
        case HitAccuracy::Precise: return PreciseLook;
        case HitAccuracy::Great: return GreatLook;
        default: return BlurLook;
    }
}

}  // namespace TOVAMI::Gameplay::Effects

namespace TOVAMI::Gameplay::Managers {

HitEffectManager::EffectTemplate HitEffectManager::DefaultEffect(HitAccuracy accuracy) {
    const Effects::EffectLook& look = Effects::LookOf(accuracy);
    std::shared_ptr<const Effects::Kit> kit = Effects::CurrentKit();
    // The kit is captured by value, so the callable keeps textures and materials alive for the
    // effects it builds later. The look is a constant of this file, so a reference is enough.
    return [&look, kit](Engine::Node& parent) -> Controls::HitEffectControl& {
        return Effects::BuildEffect(parent, look, *kit);
    };
}

}  // namespace TOVAMI::Gameplay::Managers
