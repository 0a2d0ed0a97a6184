#pragma once
// Loudness after ITU-R BS.1770-4 / EBU R128, measured with libebur128: integrated loudness (LUFS),
// loudest momentary loudness (400 ms window) and true peak (dBTP). Mastering brings a song to a
// target loudness under a true-peak ceiling with a look-ahead limiter.

#include <filesystem>
#include <string>
#include <vector>

namespace ContentBuilder {

struct Loudness {
    double Integrated = -1e9;  // LUFS (−inf for silence)
    double Momentary = -1e9;   // LUFS, the loudest 400 ms
    double TruePeak = -1e9;    // dBTP
};

// `stereo` is interleaved two-channel audio at `rate` Hz. Without `truePeak` the true peak is left
// unmeasured (it takes most of the time).
Loudness Measure(const std::vector<float>& stereo, int rate, bool truePeak = true);
// Decodes an audio file with libsndfile (interleaved stereo; mono is spread to both channels).
std::vector<float> ReadStereo(const std::filesystem::path& file, int& rate);

// Brings a sound to `lufs` with true peaks at most `ceiling` dBTP: a gain, then a look-ahead
// limiter on the four-times oversampled peaks, repeated until the loudness is within 0.05 LU of
// the target. Songs are measured by their integrated loudness; short sounds (`shortSound`) by
// their loudest 400 ms, as an integrated loudness of a click would depend on the silence around it.
void Master(std::vector<float>& stereo, int rate, double lufs, double ceiling, bool shortSound = false);

std::string Describe(const Loudness& loudness);  // "-14.0 LUFS, -1.6 dBTP"

}  // namespace ContentBuilder
