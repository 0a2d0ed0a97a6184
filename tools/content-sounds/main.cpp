// Writes the interface content that ships with the game: the interface sounds (Ogg Vorbis,
// synthesised here) under <content>/Sounds/ and the avatar pictures (small palette PNGs drawn
// here) under <content>/User/Avatars/, plus the placeholder picture. Everything is generated
// from code so the content has no outside art and can be regenerated at will.
//
//   tovami-ui-content <content folder>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <sndfile.h>

namespace fs = std::filesystem;

namespace {

// ---- sounds ---------------------------------------------------------------------------------

// The desktop output runs at 48 kHz: content made at that rate plays without conversion.
constexpr int kRate = 48000;
constexpr double kPi = std::numbers::pi;

using Samples = std::vector<float>;

// The length chosen here is final: the Add functions mix into the buffer and stop at its end
// without growing it. Silence(0.05) gives 2400 samples, and a tone still ringing there is cut,
// then faded by Finish.
Samples Silence(double seconds) { return Samples(static_cast<std::size_t>(seconds * kRate), 0.0f); }

// A bell-like tone: a sine with an inharmonic partial, struck and decaying exponentially.
void AddBell(Samples& out, double start, double frequency, double decay, double gain) {
    // A start past the end of the buffer makes the loop run zero times. It must not be negative,
    // because the cast to an unsigned index has no meaning for such a value.
    const auto first = static_cast<std::size_t>(start * kRate);
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        // The level ramps up over the first 4 ms (192 samples), which softens the strike. After
        // `decay` seconds the exponential has brought the tone to about 37 %.
        const double attack = std::min(1.0, t / 0.004);
        const double envelope = attack * std::exp(-t / decay);
        // The partial carries its own exponential on top of the shared envelope, so it dies 3.5
        // times as fast as the fundamental: the strike sounds bright and the tail is a plain sine.
        const double tone = std::sin(2 * kPi * frequency * t) + 0.35 * std::sin(2 * kPi * frequency * 2.76 * t) * std::exp(-t / (decay * 0.4));
        out[i] += static_cast<float>(gain * envelope * tone);
    }
}

// A sine whose pitch glides from `from` to `to` Hz over the sound, with a raised-cosine envelope.
void AddSweep(Samples& out, double from, double to, double gain) {
    // The phase is summed sample by sample because the pitch moves. Computing sin(2πft) from the
    // current frequency would bend the glide and land on the wrong pitch.
    double phase = 0;
    const double length = static_cast<double>(out.size()) / kRate;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / length;
        // Interpolating by ratio makes the glide even to the ear: from 380 to 950 Hz the midpoint
        // is about 601 Hz, not 665. Both ends must be above zero.
        const double frequency = from * std::pow(to / from, u);
        phase += 2 * kPi * frequency / kRate;
        const double envelope = 0.5 - 0.5 * std::cos(2 * kPi * u);
        out[i] += static_cast<float>(gain * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase)));
    }
}

// A short tick: a decaying sine with a burst of filtered noise at its start.
void AddTick(Samples& out, double start, double frequency, double decay, double gain) {
    // The seed depends only on the pitch, so each run of the tool produces the same noise, while
    // ticks of different pitch get different noise.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(frequency);
    double lowPassed = 0;
    const auto first = static_cast<std::size_t>(start * kRate);
    for (std::size_t i = first; i < out.size(); ++i) {
        const double t = static_cast<double>(i - first) / kRate;
        // The unsigned multiplication wraps at 32 bits by design. Only the upper 24 bits are used
        // below, since the low bits of such a generator repeat quickly; they are scaled to −1 … 1.
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2 - 1;
        // A one-pole low-pass: each sample moves 35 % of the way to the new noise value, which
        // takes the hiss off the click.
        lowPassed += 0.35 * (noise - lowPassed);
        const double tone = std::sin(2 * kPi * frequency * t) * std::exp(-t / decay);
        // The click has a fixed 3 ms decay, independent of `decay`, so a long tick keeps the same
        // short onset.
        const double click = lowPassed * std::exp(-t / 0.003);
        out[i] += static_cast<float>(gain * (tone + 0.6 * click));
    }
}

// A soft buzz: a few odd harmonics, gliding down, with a short fade at both ends.
void AddBuzz(Samples& out, double start, double length, double from, double to, double gain) {
    double phase = 0;
    const auto first = static_cast<std::size_t>(start * kRate);
    const auto count = static_cast<std::size_t>(length * kRate);
    // The sound ends at its own length or at the end of the buffer, whichever comes first, so an
    // overlong buzz is cut instead of writing out of range.
    for (std::size_t k = 0; k < count && first + k < out.size(); ++k) {
        const double u = static_cast<double>(k) / static_cast<double>(count);
        phase += 2 * kPi * (from + (to - from) * u) / kRate;
        // The smallest of the three terms wins: a rise over the first 5 %, full level, a fall over
        // the last 25 %. A buzz of 0.13 s has 6240 samples, of which 312 fade in and 1560 fade
        // out.
        const double envelope = std::min({1.0, u / 0.05, (1 - u) / 0.25});
        const double wave = std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5;
        out[first + k] += static_cast<float>(gain * envelope * wave);
    }
}

// Peak-normalises to `peak` and fades the last 5 ms out so the sound ends on silence.
void Finish(Samples& samples, float peak) {
    float max = 0;
    for (const float s : samples) max = std::max(max, std::abs(s));
    // A buffer of pure silence has no peak to scale by; skipping it avoids a division by zero.
    // Because of this scaling, the gains in the recipes matter only relative to each other within
    // one sound.
    if (max > 0)
        for (float& s : samples) s *= peak / max;
    // 5 ms are 240 samples, and the minimum keeps a shorter buffer in range. Counting from the
    // end, the last sample is multiplied by 0 and the 240th from the end by 239/240.
    const std::size_t fade = std::min(samples.size(), static_cast<std::size_t>(0.005 * kRate));
    for (std::size_t k = 0; k < fade; ++k) samples[samples.size() - 1 - k] *= static_cast<float>(k) / static_cast<float>(fade);
}

// Equal temperament: 69 is the A at 440 Hz and 12 steps double the frequency, so 81 gives 880 Hz.
double Note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Key becomes the file name without its extension. Make returns the raw mix, whose level may
// exceed 1 until Finish has run.
struct SoundRecipe {
    const char* Key;
    std::function<Samples()> Make;
};

std::vector<SoundRecipe> Sounds() {
    return {
        {"Button_Click", [] { auto s = Silence(0.07); AddTick(s, 0, 1500, 0.015, 1); return s; }},
        {"Selector_Change_0", [] { auto s = Silence(0.05); AddTick(s, 0, 2600, 0.008, 1); return s; }},
        {"Gameplay_Pause", [] { auto s = Silence(0.16); AddTick(s, 0, 660, 0.04, 1); AddTick(s, 0.05, 495, 0.04, 0.8); return s; }},
        {"Gameplay_Countdown", [] { auto s = Silence(0.3); AddBell(s, 0, Note(81), 0.07, 1); AddTick(s, 0, 1760, 0.01, 0.4); return s; }},
        {"Loading_In", [] { auto s = Silence(0.35); AddSweep(s, 380, 950, 1); return s; }},
        {"Loading_Out", [] { auto s = Silence(0.35); AddSweep(s, 950, 380, 1); return s; }},
        {"Entering_Gameplay_Open", [] { auto s = Silence(0.7); AddBell(s, 0, Note(76), 0.18, 1); AddBell(s, 0.09, Note(83), 0.22, 0.9); return s; }},
        {"Entering_Gameplay_Close", [] { auto s = Silence(0.7); AddBell(s, 0, Note(83), 0.18, 1); AddBell(s, 0.09, Note(76), 0.22, 0.9); return s; }},
        {"Unlock_Popup", [] { auto s = Silence(0.45); AddBell(s, 0, Note(84), 0.12, 1); AddBell(s, 0.04, Note(91), 0.1, 0.5); return s; }},
        {"Unlock_Failed", [] { auto s = Silence(0.34); AddBuzz(s, 0, 0.13, 233, 220, 1); AddBuzz(s, 0.16, 0.16, 196, 175, 1); return s; }},
        {"Unlock_Chapter", [] {
             // The strikes are 80 ms apart and each rings longer than the one before, with decays
             // from 0.2 to 0.35 s, so the last note carries the tail.
             auto s = Silence(0.9);
             const int notes[] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i) AddBell(s, 0.08 * i, Note(notes[i]), 0.2 + 0.05 * i, 1);
             return s;
         }},
        {"Unlock_Level", [] {
             auto s = Silence(0.75);
             const int notes[] = {79, 83, 86};
             for (int i = 0; i < 3; ++i) AddBell(s, 0.07 * i, Note(notes[i]), 0.2, 1);
             return s;
         }},
        // The completion sting: a rising major arpeggio landing on a held chord with a shimmer.
        {"Gameplay_Complete", [] {
             // The length has to hold the chord: struck at 0.32 s with a decay of 0.6 s, it has
             // sunk to about 4 % when the buffer ends.
             auto s = Silence(2.2);
             const int run[] = {72, 76, 79, 84};
             for (int i = 0; i < 4; ++i) AddBell(s, 0.075 * i, Note(run[i]), 0.16, 0.8);
             for (const int chord : {84, 88, 91, 96}) AddBell(s, 0.32, Note(chord), 0.6, 0.55);
             // The shimmer cycles through notes 100, 103 and 106 twice, 50 ms apart, at a low gain
             // over the chord.
             for (int i = 0; i < 6; ++i) AddBell(s, 0.36 + 0.05 * i, Note(100 + (i % 3) * 3), 0.12, 0.18);
             // AddSweep has no start time and covers the whole buffer, so this is a quiet rise
             // beneath everything else.
             AddSweep(s, 520, 1560, 0.12);
             return s;
         }},
    };
}

bool WriteOgg(const fs::path& path, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    // With one channel a frame is a single sample, so the item count passed to sf_write_float is
    // simply the vector's size.
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    if (!file) {
        // There is no handle after a failed open; passing null makes libsndfile report the error
        // of that last open.
        std::fprintf(stderr, "cannot write %s: %s\n", path.string().c_str(), sf_strerror(nullptr));
        return false;
    }
    double quality = 0.2;  // small files; these are short interface sounds
    // The encoder takes its quality when encoding starts, so this has to come before the first
    // write.
    sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const auto written = sf_write_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing finishes the Ogg stream and frees the handle. The count was saved before, so a short
    // write is still reported as failure.
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

// ---- pictures -------------------------------------------------------------------------------

constexpr int kSize = 64;
// Both ends count, so Draw builds 33 palette entries and pixel indices run from 0 to 32.
constexpr int kLevels = 32;  // coverage steps between background and foreground
constexpr int kSuper = 4;    // samples per pixel on each axis

struct Rgb {
    std::uint8_t R, G, B;
};

// Whether the point (x, y), both in −1 … 1, lies inside the shape.
using Shape = std::function<bool(double x, double y)>;

struct PictureRecipe {
    const char* Path;  // below the content folder, without extension
    Rgb Background;
    Rgb Foreground;
    Shape Inside;
};

// Even-odd test: a ray towards +x flips the result at each edge it crosses. The outline closes
// itself, as j starts at the last point; an empty list returns false.
bool InPolygon(double x, double y, const std::vector<std::array<double, 2>>& points) {
    bool inside = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto& a = points[i];
        const auto& b = points[j];
        // The first comparison accepts only edges that span y, so the division never meets a
        // horizontal edge. For the triangle of N002 and the point (0, 0), the right edge crosses
        // at x = 0.385 and flips, the left one at −0.385 does not: inside.
        if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
    return inside;
}

std::vector<std::array<double, 2>> Star(int tips, double outer, double inner) {
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < tips * 2; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        // The first tip sits at −90°, which points up because y grows downwards in Draw. Five tips
        // give ten points, 36° apart, alternating between the two radii.
        const double angle = -kPi / 2 + kPi * i / tips;
        points.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return points;
}

std::vector<PictureRecipe> Pictures() {
    return {
        {"User/Avatars/N001", {24, 28, 48}, {150, 220, 255}, [](double x, double y) {
             const double r = std::hypot(x, y);
             return r < 0.32 || (r > 0.5 && r < 0.68);
         }},
        {"User/Avatars/N002", {44, 20, 52}, {255, 170, 120}, [](double x, double y) {
             return InPolygon(x, y, {{0, -0.7}, {0.66, 0.5}, {-0.66, 0.5}});
         }},
        {"User/Avatars/N003", {16, 40, 40}, {120, 255, 200}, [](double x, double y) {
             return std::abs(x) + std::abs(y) < 0.72 && std::abs(x) + std::abs(y) > 0.3;
         }},
        {"User/Avatars/N004", {30, 24, 10}, {255, 225, 110}, [](double x, double y) {
             return InPolygon(x, y, Star(5, 0.75, 0.32));
         }},
        {"User/Avatars/N005", {10, 30, 56}, {110, 170, 255}, [](double x, double y) {
             const double r = std::hypot(x, y);
             // Each 0.28 of radius starts with 0.12 of foreground: a disc in the centre, rings
             // from 0.28 and 0.56, and a thin rim from 0.84 to 0.85.
             return r < 0.85 && std::fmod(r, 0.28) < 0.12;
         }},
        {"User/Avatars/N006", {36, 36, 36}, {235, 235, 235}, [](double x, double y) {
             // Leaving the outside early also keeps the cell numbers below from going negative.
             // The square is 1.44 wide, so cells of 0.36 make a 4 × 4 board.
             if (std::abs(x) > 0.72 || std::abs(y) > 0.72) return false;
             const int cx = static_cast<int>(std::floor((x + 0.72) / 0.36));
             const int cy = static_cast<int>(std::floor((y + 0.72) / 0.36));
             return (cx + cy) % 2 == 0;
         }},
        // The placeholder: grey with diagonal stripes, "still being prepared".
        {"监修中", {70, 70, 70}, {130, 130, 130}, [](double x, double y) {
             // fmod keeps the sign of its argument and x + y goes down to −2; without the offset,
             // the negative half would pass the test everywhere and become solid. The stripes
             // repeat every 0.4.
             return std::fmod(x + y + 4.0, 0.4) < 0.2;
         }},
    };
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    // The inversion here undoes the one at the end, so passing an earlier result as `crc`
    // continues the checksum over further data.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u − bit is all ones or all zeros, which applies the polynomial only when the bit
        // shifted out is set.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AddChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, while the checksum covers type and data together; that is
    // why both are joined in `body` first.
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBigEndian(png, Crc32(body.data(), body.size()));
}

// A palette PNG; the pixel data goes into stored (uncompressed) deflate blocks, which keeps the
// writer free of a compression library and the 64 × 64 pictures at about 4 KB.
std::vector<std::uint8_t> EncodePalettePng(int size, const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    PutBigEndian(header, static_cast<std::uint32_t>(size));
    PutBigEndian(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, palette, deflate, no filter, no interlace
    AddChunk(png, "IHDR", header);

    std::vector<std::uint8_t> colours;
    for (const Rgb& c : palette) colours.insert(colours.end(), {c.R, c.G, c.B});
    AddChunk(png, "PLTE", colours);

    // Each row is preceded by its filter byte, so a 64-pixel picture has 64 × 65 = 4160 raw bytes.
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), indices.begin() + y * size, indices.begin() + (y + 1) * size);
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    // A stored block has a 16-bit length field, hence the limit of 65535 bytes per block.
    for (std::size_t offset = 0; offset < raw.size(); offset += 65535) {
        const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
        // Only the last block carries the final flag. Length and complement follow, low byte
        // first: 4160 becomes 40 10 BF EF.
        zlib.push_back(offset + length == raw.size() ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(length));
        zlib.push_back(static_cast<std::uint8_t>(length >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~length));
        zlib.push_back(static_cast<std::uint8_t>(~length >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                    raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    // Adler-32 runs over the raw rows, not the blocks around them. Each sum stays below 65536
    // after the modulo, so both fit into one value, stored high byte first.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, (b << 16) | a);
    AddChunk(png, "IDAT", zlib);
    AddChunk(png, "IEND", {});
    return png;
}

std::vector<std::uint8_t> Draw(const PictureRecipe& recipe) {
    std::vector<Rgb> palette;
    for (int level = 0; level <= kLevels; ++level) {
        const auto mix = [level](std::uint8_t from, std::uint8_t to) {
            // The difference is a signed int, so channels may also get darker. From 24 to 150,
            // level 16 gives 87.
            return static_cast<std::uint8_t>(std::lround(from + (to - from) * static_cast<double>(level) / kLevels));
        };
        palette.push_back({mix(recipe.Background.R, recipe.Foreground.R), mix(recipe.Background.G, recipe.Foreground.G),
                           mix(recipe.Background.B, recipe.Foreground.B)});
    }
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(kSize * kSize));
    for (int py = 0; py < kSize; ++py) {
        for (int px = 0; px < kSize; ++px) {
            int hits = 0;
            for (int sy = 0; sy < kSuper; ++sy) {
                for (int sx = 0; sx < kSuper; ++sx) {
                    // Samples the centres of a 4 × 4 grid inside the pixel; the very first one
                    // lands at −0.996.
                    const double x = ((px + (sx + 0.5) / kSuper) / kSize) * 2 - 1;
                    const double y = ((py + (sy + 0.5) / kSuper) / kSize) * 2 - 1;
                    if (recipe.Inside(x, y)) ++hits;
                }
            }
            // Scales the 0 … 16 hits to palette levels: 8 hits give index 16, an even blend.
            indices[static_cast<std::size_t>(py * kSize + px)] =
                static_cast<std::uint8_t>(std::lround(static_cast<double>(hits) * kLevels / (kSuper * kSuper)));
        }
    }
    return EncodePalettePng(kSize, indices, palette);
}

bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode prevents newline translation, which would corrupt the PNG on Windows. If opening
    // fails, the write does nothing and the result is false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <content folder>\n", argv[0]);
        return 2;
    }
    const fs::path content = fs::u8path(argv[1]);
    bool ok = true;

    fs::create_directories(content / "Sounds");
    for (const SoundRecipe& sound : Sounds()) {
        Samples samples = sound.Make();
        Finish(samples, 0.7f);
        const fs::path path = content / "Sounds" / (std::string(sound.Key) + ".ogg");
        // The write stands left of && so that it runs even after an earlier failure; the other way
        // round, one bad file would skip all later ones.
        ok = WriteOgg(path, samples) && ok;
        std::printf("%s\n", path.string().c_str());
    }

    for (const PictureRecipe& picture : Pictures()) {
        // The placeholder's name is not ASCII, so the path is built from UTF-8 explicitly.
        const fs::path path = content / fs::u8path(std::string(picture.Path) + ".png");
        fs::create_directories(path.parent_path());
        ok = WriteBytes(path, Draw(picture)) && ok;
        std::printf("%s\n", path.string().c_str());
    }
    return ok ? 0 : 1;
}
