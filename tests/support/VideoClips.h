#pragma once
// Clips the video tests make for themselves: every picture shows its frame number in eight big
// black or white squares (bit 0 on the left), which survive lossy coding; the sound is silence
// with one loud tone burst, so a test can tell when a given moment of the clip was heard.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <vector>

#include "engine/Render.h"
#include "engine/ffmpeg/VideoWriter.h"

namespace TOVAMI::Testing {

struct NumberedClip {
    int Frames = 60;
    int FrameRate = 30;
    int Width = 160;
    int Height = 96;
    bool Sound = true;
    double BurstSeconds = 1.0;  // where the tone burst starts
};

inline constexpr int NumberBits = 8;
inline constexpr float BurstLevel = 0.8f;

// The square of bit `bit`: 20 pixels wide at the top left, on a grey background.
inline Engine::Image NumberedPicture(int number, int width, int height) {
    Engine::Image image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    const int cell = width / NumberBits;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &image.Pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const int bit = x / cell;
            const bool inCell = y >= 4 && y < 4 + cell - 4 && x % cell >= 2 && x % cell < cell - 2 && bit < NumberBits;
            const std::uint8_t value = inCell ? ((number >> bit) & 1 ? 255 : 0) : 128;
            p[0] = p[1] = p[2] = value;
            p[3] = 255;
        }
    return image;
}

// The number a decoded picture shows; −1 when a square is neither black nor white.
inline int ReadNumber(const Engine::Image& image) {
    if (image.Pixels.empty()) return -1;
    const int cell = image.Width / NumberBits;
    int number = 0;
    for (int bit = 0; bit < NumberBits; ++bit) {
        const int x = bit * cell + cell / 2, y = 4 + (cell - 4) / 2;
        const int value = image.Pixels[(static_cast<std::size_t>(y) * image.Width + x) * 4];
        if (value > 200) number |= 1 << bit;
        else if (value > 56) return -1;
    }
    return number;
}

inline std::vector<float> BurstSound(const NumberedClip& clip, int rate) {
    const auto frames = static_cast<std::size_t>(std::llround(static_cast<double>(clip.Frames) / clip.FrameRate * rate));
    std::vector<float> sound(frames * 2, 0.0f);
    const auto start = static_cast<std::size_t>(std::llround(clip.BurstSeconds * rate));
    for (std::size_t i = start; i < std::min(frames, start + static_cast<std::size_t>(rate / 20)); ++i) {
        const auto value = BurstLevel * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i - start) / rate));
        sound[2 * i] = sound[2 * i + 1] = value;
    }
    return sound;
}

// Writes the clip as `stem` plus the extension of the format this build writes; returns the file.
inline std::filesystem::path WriteNumberedClip(const std::filesystem::path& stem, const NumberedClip& clip = {}) {
    const Engine::Ffmpeg::VideoFormat format = Engine::Ffmpeg::ChooseVideoFormat();
    const std::filesystem::path file = stem.string() + format.Extension;
    std::filesystem::create_directories(file.parent_path());
    Engine::Ffmpeg::VideoWriterSettings settings;
    settings.Width = clip.Width;
    settings.Height = clip.Height;
    settings.FrameRate = clip.FrameRate;
    settings.Sound = clip.Sound;
    settings.Threads = 1;
    Engine::Ffmpeg::VideoWriter writer(file, settings, format);
    for (int f = 0; f < clip.Frames; ++f) writer.WriteFrame(NumberedPicture(f, clip.Width, clip.Height));
    if (clip.Sound) writer.WriteSound(BurstSound(clip, settings.SampleRate));
    writer.Finish();
    return file;
}

// The first frame of interleaved stereo louder than `threshold` (half the burst); −1 when none.
inline std::int64_t FirstLoudFrame(const std::vector<float>& stereo, float threshold = BurstLevel / 2) {
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (std::abs(stereo[i]) > threshold) return static_cast<std::int64_t>(i / 2);
    return -1;
}

}  // namespace TOVAMI::Testing
