#include "Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace ContentBuilder {

namespace {

class BitWriter {
public:
    std::string Bytes;
    void Put(std::uint32_t bits, int count) {  // LSB first
        for (int i = 0; i < count; ++i) {
            current_ |= ((bits >> i) & 1u) << filled_;
            if (++filled_ == 8) Flush();
        }
    }
    void PutReversed(std::uint32_t code, int length) {  // Huffman codes go MSB first
        for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    void Finish() {
        if (filled_) Flush();
    }

private:
    void Flush() {
        Bytes.push_back(static_cast<char>(current_));
        current_ = 0;
        filled_ = 0;
    }
    std::uint32_t current_ = 0;
    int filled_ = 0;
};

void PutLiteral(BitWriter& out, int symbol) {
    if (symbol < 144) out.PutReversed(0x30 + symbol, 8);
    else if (symbol < 256) out.PutReversed(0x190 + symbol - 144, 9);
    else if (symbol < 280) out.PutReversed(symbol - 256, 7);
    else out.PutReversed(0xC0 + symbol - 280, 8);
}

constexpr std::array<int, 29> kLengthBase{3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                          35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase{1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                        257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void PutMatch(BitWriter& out, int length, int distance) {
    int li = 28;
    while (kLengthBase[li] > length) --li;
    PutLiteral(out, 257 + li);
    out.Put(static_cast<std::uint32_t>(length - kLengthBase[li]), kLengthExtra[li]);
    int di = 29;
    while (kDistBase[di] > distance) --di;
    out.PutReversed(static_cast<std::uint32_t>(di), 5);
    out.Put(static_cast<std::uint32_t>(distance - kDistBase[di]), kDistExtra[di]);
}

std::uint32_t Crc32(const std::string& bytes) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    out += body;
    PutBigEndian(out, Crc32(body));
}

std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::string Deflate(const std::vector<std::uint8_t>& data) {
    BitWriter out;
    out.Put(1, 1);  // final block
    out.Put(1, 2);  // fixed codes
    constexpr int kWindow = 32768, kHashSize = 1 << 15, kChain = 24;
    std::vector<int> head(kHashSize, -1), prev(data.size(), -1);
    const auto hash = [&](std::size_t i) {
        return static_cast<int>(((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (kHashSize - 1));
    };
    const auto insert = [&](std::size_t i) {
        if (i + 2 >= data.size()) return;
        const int h = hash(i);
        prev[i] = head[h];
        head[h] = static_cast<int>(i);
    };
    std::size_t i = 0;
    while (i < data.size()) {
        int bestLength = 0, bestDistance = 0;
        if (i + 2 < data.size()) {
            int candidate = head[hash(i)];
            for (int steps = 0; candidate >= 0 && steps < kChain; ++steps, candidate = prev[candidate]) {
                const int distance = static_cast<int>(i) - candidate;
                if (distance > kWindow) break;
                int length = 0;
                const int limit = static_cast<int>(std::min<std::size_t>(258, data.size() - i));
                while (length < limit && data[candidate + length] == data[i + length]) ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == limit) break;
                }
            }
        }
        if (bestLength >= 3) {
            PutMatch(out, bestLength, bestDistance);
            for (int k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            PutLiteral(out, data[i]);
            insert(i);
            ++i;
        }
    }
    PutLiteral(out, 256);
    out.Finish();
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    std::string stream = "\x78\x01";
    stream += out.Bytes;
    PutBigEndian(stream, (b << 16) | a);
    return stream;
}

void WritePng(const std::filesystem::path& file, const Picture& picture, bool alpha) {
    const int channels = alpha ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(picture.Width) * channels;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * picture.Height);
    std::vector<std::uint8_t> row(stride), above(stride, 0);
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x)
            for (int c = 0; c < channels; ++c) row[x * channels + c] = ToByte(picture.At(x, y)[c]);
        raw.push_back(2);  // "Up" filter: smooth gradients compress well
        for (std::size_t k = 0; k < stride; ++k) raw.push_back(static_cast<std::uint8_t>(row[k] - above[k]));
        above = row;
    }
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(picture.Width));
    PutBigEndian(header, static_cast<std::uint32_t>(picture.Height));
    header += std::string{8, static_cast<char>(alpha ? 6 : 2), 0, 0, 0};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", Deflate(raw));
    PutChunk(png, "IEND", "");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream.write(png.data(), static_cast<std::streamsize>(png.size()));
    if (!stream) throw std::runtime_error("Cannot write " + file.string());
}

Picture Downscale(const Picture& picture, int width, int height) {
    Picture out(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int x0 = x * picture.Width / width, x1 = std::max(x0 + 1, (x + 1) * picture.Width / width);
            const int y0 = y * picture.Height / height, y1 = std::max(y0 + 1, (y + 1) * picture.Height / height);
            float sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += picture.At(sx, sy)[c];
            const float n = static_cast<float>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c) out.At(x, y)[c] = sum[c] / n;
        }
    return out;
}

}  // namespace ContentBuilder
