#pragma once
// The art of the hit effects: soft pictures made in code (white, the shape in alpha, so a
// particle's colour is its hue) and the look of each accuracy's effect built from them.
//
// An effect is a small tree of particle systems that start together: the root draws an expanding
// ring, its children a white core, a flash along the judgement line and sparks flying up and out
// (Blur: one dim puff, no sparks). Every part ends well within HitEffectDuration.

#include <memory>
#include <string>

#include "engine/Math.h"
#include "engine/Render.h"
#include "common/Judgement.h"

namespace TOVAMI::Gameplay::Effects {

// The pictures of one renderer; a missing renderer leaves them null (the materials then show
// their colour on plain quads).
struct EffectArt {
    std::shared_ptr<const Engine::Texture> Ring;   // a thin soft ring with a faint inner glow
    std::shared_ptr<const Engine::Texture> Glow;   // a round glow with a bright centre
    std::shared_ptr<const Engine::Texture> Spark;  // a soft streak, long along v
    std::shared_ptr<const Engine::Texture> Flash;  // a glowing line, long along u
    std::shared_ptr<const Engine::Texture> Puff;   // a soft, uneven cloud
};

// The art of the current application's renderer, made on first use and shared while any effect
// still uses it.
std::shared_ptr<const EffectArt> CurrentArt();

// The pictures themselves (size in pixels; RGBA, straight alpha).
Engine::Image RingImage(int size);
Engine::Image GlowImage(int size);
Engine::Image SparkImage(int width, int height);
Engine::Image FlashImage(int width, int height);
Engine::Image PuffImage(int size);

// What tells the accuracies apart. Sizes are in track units (a lane is 3 wide).
struct EffectLook {
    const char* Name;
    Engine::Color RingColor;
    Engine::Color CoreColor;
    Engine::Color SparkColorA;
    Engine::Color SparkColorB;
    float RingSize;      // start diameter; the ring grows by RingGrowth over its life
    float RingGrowth;
    float RingLife;      // seconds
    float FlashWidth;    // 0: no flash
    int SparkCount;      // 0: no sparks
    float SparkSpeed;    // units per second, the fastest
    bool Puff;           // a dim cloud instead of ring, core and flash
};

// The look of an accuracy (Miss is given Blur's).
const EffectLook& LookOf(HitAccuracy accuracy);

}  // namespace TOVAMI::Gameplay::Effects
