// Chart loading on a stress chart (32 tracks × 4 layers, 10,000 notes, 100,000 events, four
// custom curves): the reader on the stored text, the reader on the encrypted text, the decryption
// alone, and a floor that only splits the text into lines and parses every field.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "chart/ChartKeyword.h"
#include "chart/ChartUtility.h"
#include "chart/StringEncryptor.h"
#include "profile/GlobalSettings.h"

namespace {

using TOVAMI::Utils::ChartKeyword;
using TOVAMI::Utils::ChartUtility;
using TOVAMI::Utils::Tools::StringEncryptor;

// Together with the text's fixed seed, these sizes define the workload, so timings compare only
// between runs that use the same values. The note and event totals need not divide evenly, because
// StressChart hands the remainders out one by one.
constexpr int kTracks = 32;
constexpr int kLayers = 4;
constexpr int kKinds = 12;
constexpr int kNotes = 10000;
constexpr int kEvents = 100000;

// Numbers as charts write them: a few decimals.
std::string Dec(std::mt19937& rng, int whole) {
    // The fraction is drawn in thousandths and padded by adding 1000 and dropping the leading 1: 7
    // becomes 1007, then "007", giving "3.007". A fraction of zero is left out, so whole numbers
    // appear as well. `whole` must be positive since it is the divisor of the modulo; the result
    // lies from 0 up to whole - 0.001.
    const int thousandths = static_cast<int>(rng() % 1000);
    std::string text = std::to_string(static_cast<int>(rng() % static_cast<unsigned>(whole)));
    if (thousandths != 0) {
        text += '.';
        text += std::to_string(1000 + thousandths).substr(1);
    }
    return text;
}

// The restored text of the stress chart; every list is written in time order, as editors write it.
std::string StressChart() {
    // The fixed seed gives the same random sequence on each run, so the readers face the same work
    // from one run to the next.
    std::mt19937 rng(2024);
    std::string t = "#4\n@,? " + std::to_string(kNotes) + "\n! 120\n^? 4\n^ 0 180\n^ 64 200\n^ 256 150\n^ 512 190\n";
    t += ":? " + std::to_string(kTracks) + "\n";
    for (int i = 0; i < kTracks; ++i) t += ": " + std::to_string(i) + " -1 -1 0 -1 0\n";
    for (int track = 0; track < kTracks; ++track) {
        // 10,000 notes over 32 tracks is 312 each with 16 left over, so tracks 0 to 15 get 313 and
        // the others 312. The count line written next must equal the number of note lines that
        // follow it.
        const int notes = kNotes / kTracks + (track < kNotes % kTracks ? 1 : 0);
        t += ",? " + std::to_string(track) + " " + std::to_string(notes) + "\n";
        float beat = 0;
        for (int n = 0; n < notes; ++n) {
            // Steps of 0.25 to 2 beats are always positive, which keeps the notes in strictly
            // rising time order.
            beat += 0.25f * static_cast<float>(1 + rng() % 8);
            const int type = static_cast<int>(rng() % 5);
            t += ", " + std::to_string(track) + " " + std::to_string(type) + " " + std::to_string(beat) + " " +
                 (type == 3 ? "2.5" : "0") + " " + std::to_string(type == 2 ? n : 0) + " 0 1 1 0 -1 0 " +
                 Dec(rng, 4) + " -" + Dec(rng, 2) + "\n";
        }
        t += "[? " + std::to_string(track) + " " + std::to_string(kLayers) + "\n";
        for (int layer = 0; layer < kLayers; ++layer) {
            for (int kind = 0; kind < kKinds; ++kind) {
                // Numbers the event lists from 0 to 1535 across track, layer and kind, so the
                // remainder can be spread by position. 100,000 events over 1536 lists is 65 each
                // with 160 left over, so lists 0 to 159 hold 66 events.
                const int list = (track * kLayers + layer) * kKinds + kind;
                const int lists = kTracks * kLayers * kKinds;
                const int events = kEvents / lists + (list < kEvents % lists ? 1 : 0);
                t += "]? " + std::to_string(track) + " " + std::to_string(layer) + " " + std::to_string(kind) + " " +
                     std::to_string(events) + "\n";
                int start = 0;
                for (int e = 0; e < events; ++e) {
                    // Lengths run from 1 to 8 and the next event starts where this one ends, so a
                    // list has neither gaps nor overlaps: lengths 3 and 5 give "0 3" and then "3
                    // 8".
                    const int length = 1 + static_cast<int>(rng() % 8);
                    // The last field ranges from -1 to 3, and 0 to 3 are also the numbers carried
                    // by the four curve lines at the end. The cast to int comes before the
                    // subtraction because an unsigned 0 minus 1 would wrap to a huge number.
                    t += "] " + std::to_string(track) + " " + std::to_string(layer) + " " + std::to_string(kind) +
                         " " + std::to_string(start) + " " + std::to_string(start + length) + " " + Dec(rng, 100) +
                         " -" + Dec(rng, 100) + " " + std::to_string(rng() % 31) + " 0 1 " +
                         std::to_string(static_cast<int>(rng() % 5) - 1) + "\n";
                    start += length;
                }
            }
        }
    }
    t += "%]? 6 2\n%] 6 0 16 60 75 3 0 1 -1\n%] 6 16 32 75 60 3 0 1 -1\n";
    t += "=? 4\n= 0 0 0.25 0.1 0.25 1\n= 1 0 0.42 0 0.58 1\n";
    // Curves 2 and 3 complete the four announced by the count line above; unlike the first two,
    // which carry four numbers, each of these carries 128 samples.
    for (int curve = 2; curve < 4; ++curve) {
        t += "= ";
        t += std::to_string(curve);
        t += " 1";
        for (int k = 0; k < 128; ++k) {
            t += ' ';
            // The samples follow a square: k = 64 gives 4096 / 16384 = 0.25, and the last, k =
            // 127, gives about 0.984 rather than 1.
            t += std::to_string(static_cast<float>(k * k) / (128.0f * 128.0f));
        }
        t += "\n";
    }
    return t;
}

// Members are initialised in the order they are declared, and each text is made from the one
// before it, so the declaration order must stay restored, stored, encrypted.
struct Texts {
    std::string restored, stored, encrypted;
    Texts() : restored(StressChart()), stored(ChartKeyword::Store(restored)), encrypted(StringEncryptor::Encrypt(stored)) {
        // Default settings are put in place before the first read. Every benchmark here gets its
        // text through Charts(), so this has run before any of them starts timing.
        TOVAMI::Global::GlobalSettings::UseSettings(TOVAMI::Global::GlobalSettings{});
        if (!ChartUtility::ReadChart(stored)) std::abort();  // the stress chart must be a valid chart
    }
};

// Built on the first call and shared afterwards. Callers fetch it before their timed loop, which
// keeps generation, encryption and the validity check out of the figures.
const Texts& Charts() {
    static const Texts texts;
    return texts;
}

void BM_ReadChartStored(benchmark::State& state) {
    const auto& texts = Charts();
    for (auto _ : state) benchmark::DoNotOptimize(ChartUtility::ReadChart(texts.stored));
    // iterations() holds the final count once the loop has ended; multiplied by the text size it
    // lets the library report bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(texts.stored.size()));
}
BENCHMARK(BM_ReadChartStored)->Unit(benchmark::kMillisecond);

// Bytes counted are those of the chart text, so the figure compares with the stored read.
void BM_ReadChartEncrypted(benchmark::State& state) {
    const auto& texts = Charts();
    for (auto _ : state) benchmark::DoNotOptimize(ChartUtility::ReadChart(texts.encrypted));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(texts.stored.size()));
}
BENCHMARK(BM_ReadChartEncrypted)->Unit(benchmark::kMillisecond);

// Uses the same encrypted text and the same byte count as the encrypted read, so its time can be
// set against that benchmark to see how much of it is decryption.
void BM_DecryptOnly(benchmark::State& state) {
    const auto& texts = Charts();
    for (auto _ : state) benchmark::DoNotOptimize(StringEncryptor::Decrypt(texts.encrypted));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(texts.stored.size()));
}
BENCHMARK(BM_DecryptOnly)->Unit(benchmark::kMillisecond);

// What no reader can avoid: finding the lines and the fields and parsing every field as a number
// (on the restored text, whose numbers from_chars can read).
void BM_FloorSplitAndParse(benchmark::State& state) {
    // The view points into the static texts, which outlive the benchmark, so nothing is copied.
    const std::string_view text = Charts().restored;
    for (auto _ : state) {
        float sum = 0;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const char* lf = static_cast<const char*>(std::memchr(text.data() + pos, '\n', text.size() - pos));
            // Without a closing line feed the last line runs to the end of the text; `pos` then
            // becomes size + 1, which also ends the loop.
            const std::size_t end = lf ? static_cast<std::size_t>(lf - text.data()) : text.size();
            const std::string_view line = text.substr(pos, end - pos);
            // Starting at the first space skips the keyword that opens the line. A line with no
            // space, such as "#4", contributes no fields.
            std::size_t field = line.find(' ');
            while (field != std::string_view::npos) {
                const std::size_t next = line.find(' ', field + 1);
                // In ", 5 2" the spaces are at 1 and 3: the first piece starts at 2 with length 3
                // - 1 - 1 = 1 ("5"), and the last uses the line size 5 as its end, giving 5 - 3 -
                // 1 = 1 ("2").
                const std::string_view piece = line.substr(field + 1, (next == std::string_view::npos ? line.size() : next) - field - 1);
                float value = 0;
                // from_chars works on a bounded range, so the piece needs no terminator. If
                // nothing can be parsed, `value` keeps its 0 and the sum is unchanged.
                std::from_chars(piece.data(), piece.data() + piece.size(), value);
                sum += value;
                field = next;
            }
            pos = end + 1;
        }
        // Using the sum keeps the compiler from dropping the parsing as dead work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FloorSplitAndParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
