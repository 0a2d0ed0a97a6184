/*
 * Turns a float picture into PNG bytes on disk, and shrinks pictures by averaging. WritePng
 * quantises and filters the rows, hands them to Deflate and wraps the result in chunks with
 * checksums. Deflate cuts the data into literals and back-references, which WriteBlock codes in
 * blocks, each with Huffman tables built from that block's own counts. One BitWriter runs through
 * all blocks of a stream, because a block may end in the middle of a byte; it is padded only after
 * the last one.
 */
#include "Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace ContentBuilder {

namespace {

// Fills each byte from its lowest bit upwards. Bytes lacks the last, partly filled byte until
// Finish is called, so read it only after that.
class BitWriter {
public:
    std::string Bytes;
    // Bits of the argument above `count` are ignored. Put(2, 2) appends 0 and then 1.
    void Put(std::uint32_t bits, int count) {  // LSB first
        for (int i = 0; i < count; ++i) {
            current_ |= ((bits >> i) & 1u) << filled_;
            if (++filled_ == 8) Flush();
        }
    }
    // A decoder walks a code down from the tree's root, so the top bit must come first: code 6 of
    // length 3 goes out as 1, 1, 0, where Put would give 0, 1, 1.
    void PutReversed(std::uint32_t code, int length) {  // Huffman codes go MSB first
        for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1u, 1);
    }
    // Pads with zero bits to the byte boundary; adds nothing when the bits already end on one.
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

// Entry i belongs to symbol 257 + i: the shortest length it covers and, in the next table, how
// many extra bits pick the exact one. The bases must stay ascending, as LengthSymbol searches them
// from the end.
constexpr std::array<int, 29> kLengthBase{3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31,
                                          35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistBase{1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193,
                                        257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// A literal (Distance 0) or a match.
struct Token {
    std::uint16_t Length;  // the literal byte when Distance is 0
    // At most 32768, the window in Deflate, so 16 bits are enough.
    std::uint16_t Distance;
};

// Index of the last base not above the length, which must be at least 3 or the search runs off the
// front. Length 20 gives 12 (base 19), sent as symbol 269 with 20 - 19 = 1 in two extra bits.
int LengthSymbol(int length) {
    int i = 28;
    while (kLengthBase[static_cast<std::size_t>(i)] > length) --i;
    return i;
}

// The same search for distances from 1 up: 100 gives 13 (base 97) and leaves 3 for five extra
// bits.
int DistanceSymbol(int distance) {
    int i = 29;
    while (kDistBase[static_cast<std::size_t>(i)] > distance) --i;
    return i;
}

// Huffman code lengths for the frequencies, none longer than `limit`: when the tree comes out too
// deep, the rarer symbols are made a little more common and the tree built again.
std::vector<int> CodeLengths(std::vector<std::uint32_t> frequency, int limit) {
    const std::size_t n = frequency.size();
    std::vector<int> lengths(n, 0);
    for (;;) {
        std::vector<std::pair<std::uint64_t, int>> nodes;  // weight, node
        std::vector<int> parent;
        for (std::size_t i = 0; i < n; ++i)
            if (frequency[i] > 0) {
                // The k-th used symbol becomes node k, the order symbolOf has too, so a leaf's
                // number leads straight to its symbol.
                nodes.push_back({frequency[i], static_cast<int>(parent.size())});
                parent.push_back(-1);
            }
        std::vector<int> symbolOf;
        for (std::size_t i = 0; i < n; ++i)
            if (frequency[i] > 0) symbolOf.push_back(static_cast<int>(i));
        if (symbolOf.empty()) return lengths;
        // A lone symbol would be the root, with depth 0 and so no code; it gets one bit to be
        // writable.
        if (symbolOf.size() == 1) {
            lengths[static_cast<std::size_t>(symbolOf[0])] = 1;
            return lengths;
        }
        // Inverted, so the heap yields the lightest node first. Ties go by node number, which
        // makes the lengths the same on every run.
        const auto later = [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second > b.second); };
        std::make_heap(nodes.begin(), nodes.end(), later);
        while (nodes.size() > 1) {
            std::pop_heap(nodes.begin(), nodes.end(), later);
            const auto a = nodes.back();
            nodes.pop_back();
            std::pop_heap(nodes.begin(), nodes.end(), later);
            const auto b = nodes.back();
            nodes.pop_back();
            const int joined = static_cast<int>(parent.size());
            parent.push_back(-1);
            parent[static_cast<std::size_t>(a.second)] = joined;
            parent[static_cast<std::size_t>(b.second)] = joined;
            nodes.push_back({a.first + b.first, joined});
            std::push_heap(nodes.begin(), nodes.end(), later);
        }
        int deepest = 0;
        for (std::size_t k = 0; k < symbolOf.size(); ++k) {
            int depth = 0;
            for (int node = static_cast<int>(k); parent[static_cast<std::size_t>(node)] >= 0; node = parent[static_cast<std::size_t>(node)]) ++depth;
            lengths[static_cast<std::size_t>(symbolOf[k])] = depth;
            deepest = std::max(deepest, depth);
        }
        if (deepest <= limit) return lengths;
        // Halving evens out the weights while | 1 keeps used symbols above zero: 1000, 10 and 1
        // become 501, 5 and 1. In the end all weights are 1 and the tree is nearly balanced, 9
        // deep at most for 286 symbols, so the loop ends.
        for (auto& f : frequency)
            if (f > 0) f = (f >> 1) | 1;
    }
}

// Canonical codes (RFC 1951, 3.2.2) for the lengths.
std::vector<std::uint32_t> Codes(const std::vector<int>& lengths) {
    std::array<std::uint32_t, 16> count{}, next{};
    for (const int l : lengths)
        if (l > 0) ++count[static_cast<std::size_t>(l)];
    // The first code of each length follows from the counts of the shorter ones. Lengths 2, 1, 3,
    // 3 make next[1] = 0, next[2] = 2 and next[3] = 6, so the symbols get 10, 0, 110 and 111 in
    // binary.
    std::uint32_t code = 0;
    for (std::size_t bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t i = 0; i < lengths.size(); ++i)
        if (lengths[i] > 0) codes[i] = next[static_cast<std::size_t>(lengths[i])]++;
    return codes;
}

// One block with its own Huffman codes.
void WriteBlock(BitWriter& out, const std::vector<Token>& tokens, bool last) {
    std::vector<std::uint32_t> litFreq(286, 0), distFreq(30, 0);
    for (const Token& t : tokens) {
        if (t.Distance == 0) {
            ++litFreq[t.Length];
        } else {
            ++litFreq[static_cast<std::size_t>(257 + LengthSymbol(t.Length))];
            ++distFreq[static_cast<std::size_t>(DistanceSymbol(t.Distance))];
        }
    }
    // The end-of-block mark is not among the tokens but is written once, so it needs a code.
    litFreq[256] = 1;
    // A block of literals alone still has to send one distance length, so symbol 0 is given a code
    // that goes unused.
    if (std::all_of(distFreq.begin(), distFreq.end(), [](std::uint32_t f) { return f == 0; })) distFreq[0] = 1;
    const std::vector<int> litLengths = CodeLengths(litFreq, 15), distLengths = CodeLengths(distFreq, 15);
    const std::vector<std::uint32_t> litCodes = Codes(litLengths), distCodes = Codes(distLengths);
    int hlit = 286, hdist = 30;
    while (hlit > 257 && litLengths[static_cast<std::size_t>(hlit - 1)] == 0) --hlit;
    while (hdist > 1 && distLengths[static_cast<std::size_t>(hdist - 1)] == 0) --hdist;
    // The two length lists, run-length coded with the code-length alphabet.
    std::vector<int> all(litLengths.begin(), litLengths.begin() + hlit);
    // One joined list, so a run may cross from the literal lengths into the distance lengths.
    all.insert(all.end(), distLengths.begin(), distLengths.begin() + hdist);
    std::vector<std::pair<int, int>> runs;  // symbol, extra bits value
    for (std::size_t i = 0; i < all.size();) {
        const int value = all[i];
        std::size_t run = 1;
        while (i + run < all.size() && all[i + run] == value) ++run;
        if (value == 0 && run >= 3) {
            // 200 zeros become 138 (symbol 18, extra 127) and then 62 (symbol 18, extra 51).
            const std::size_t take = std::min<std::size_t>(run, 138);
            runs.push_back(take <= 10 ? std::pair{17, static_cast<int>(take - 3)} : std::pair{18, static_cast<int>(take - 11)});
            i += take;
        } else if (value != 0 && run >= 4) {
            runs.push_back({value, 0});
            // Symbol 16 repeats the length before it 3 to 6 times, hence the plain value first.
            // Eight equal lengths become the value, a repeat of 6 (extra 3) and the value once
            // more.
            const std::size_t take = std::min<std::size_t>(run - 1, 6);
            runs.push_back({16, static_cast<int>(take - 3)});
            i += 1 + take;
        } else {
            runs.push_back({value, 0});
            ++i;
        }
    }
    std::vector<std::uint32_t> clFreq(19, 0);
    for (const auto& [symbol, extra] : runs) ++clFreq[static_cast<std::size_t>(symbol)];
    const std::vector<int> clLengths = CodeLengths(clFreq, 7);
    const std::vector<std::uint32_t> clCodes = Codes(clLengths);
    static constexpr int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    // The order puts rarely used lengths last, so that unused ones at the end can be left out; the
    // format sends at least four.
    int hclen = 19;
    while (hclen > 4 && clLengths[static_cast<std::size_t>(kOrder[hclen - 1])] == 0) --hclen;

    out.Put(last ? 1 : 0, 1);
    out.Put(2, 2);  // dynamic codes
    out.Put(static_cast<std::uint32_t>(hlit - 257), 5);
    out.Put(static_cast<std::uint32_t>(hdist - 1), 5);
    out.Put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (int i = 0; i < hclen; ++i) out.Put(static_cast<std::uint32_t>(clLengths[static_cast<std::size_t>(kOrder[i])]), 3);
    for (const auto& [symbol, extra] : runs) {
        out.PutReversed(clCodes[static_cast<std::size_t>(symbol)], clLengths[static_cast<std::size_t>(symbol)]);
        if (symbol == 16) out.Put(static_cast<std::uint32_t>(extra), 2);
        if (symbol == 17) out.Put(static_cast<std::uint32_t>(extra), 3);
        if (symbol == 18) out.Put(static_cast<std::uint32_t>(extra), 7);
    }
    const auto literal = [&](int symbol) { out.PutReversed(litCodes[static_cast<std::size_t>(symbol)], litLengths[static_cast<std::size_t>(symbol)]); };
    for (const Token& t : tokens) {
        if (t.Distance == 0) {
            literal(t.Length);
            continue;
        }
        const int li = LengthSymbol(t.Length), di = DistanceSymbol(t.Distance);
        literal(257 + li);
        out.Put(static_cast<std::uint32_t>(t.Length - kLengthBase[static_cast<std::size_t>(li)]), kLengthExtra[static_cast<std::size_t>(li)]);
        out.PutReversed(distCodes[static_cast<std::size_t>(di)], distLengths[static_cast<std::size_t>(di)]);
        out.Put(static_cast<std::uint32_t>(t.Distance - kDistBase[static_cast<std::size_t>(di)]), kDistExtra[static_cast<std::size_t>(di)]);
    }
    literal(256);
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

// `type` must have four characters. The checksum covers type and data but not the size in front.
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
    constexpr int kWindow = 32768, kHashSize = 1 << 15, kChain = 24;
    constexpr std::size_t kBlockTokens = 1 << 16;
    // head holds the newest position for each hash, and prev links a position to the next older
    // one with the same hash; -1 ends the chain.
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
    std::vector<Token> tokens;
    tokens.reserve(kBlockTokens);
    std::size_t i = 0;
    while (i < data.size()) {
        int bestLength = 0, bestDistance = 0;
        if (i + 2 < data.size()) {
            int candidate = head[hash(i)];
            // The chain runs from near to far, so the first candidate beyond the window ends the
            // search. Only a strictly longer match replaces the best, which keeps the nearest of
            // equal ones and its fewer extra bits.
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
        // The hash can collide, so a candidate may match in fewer than the three bytes a match
        // needs.
        if (bestLength >= 3) {
            tokens.push_back({static_cast<std::uint16_t>(bestLength), static_cast<std::uint16_t>(bestDistance)});
            // Positions inside the match are entered too, so later data can refer to them.
            for (int k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            tokens.push_back({data[i], 0});
            insert(i);
            ++i;
        }
        if (tokens.size() == kBlockTokens) {
            WriteBlock(out, tokens, false);
            tokens.clear();
        }
    }
    // Also runs with no tokens, for empty data or right after a full block: the stream must end
    // with a block marked last.
    WriteBlock(out, tokens, true);
    out.Finish();
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // The two header bytes of a zlib stream; the Adler-32 sum of the uncompressed data, high half
    // b, closes it.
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
    std::vector<std::uint8_t> row(stride), above(stride, 0), best(stride), trial(stride);
    // Ties must go to left, then up, then upper left, as a PNG decoder decides them the same way.
    const auto paeth = [](int a, int b, int c) {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    };
    for (int y = 0; y < picture.Height; ++y) {
        for (int x = 0; x < picture.Width; ++x)
            for (int c = 0; c < channels; ++c) row[x * channels + c] = ToByte(picture.At(x, y)[c]);
        // Each row takes the filter whose output is smallest in sum (the usual heuristic).
        long bestCost = -1;
        int bestFilter = 0;
        for (int filter = 0; filter < 5; ++filter) {
            long cost = 0;
            for (std::size_t k = 0; k < stride; ++k) {
                // Neighbours are whole pixels away, hence k - channels; those outside the picture
                // count as 0.
                const int left = k >= static_cast<std::size_t>(channels) ? row[k - channels] : 0, up = above[k];
                const int upLeft = k >= static_cast<std::size_t>(channels) ? above[k - channels] : 0;
                const int predicted = filter == 0 ? 0 : filter == 1 ? left : filter == 2 ? up : filter == 3 ? (left + up) / 2 : paeth(left, up, upLeft);
                trial[k] = static_cast<std::uint8_t>(row[k] - predicted);
                // Differences wrap modulo 256, so 255 stands for -1 and costs 1, not 255.
                cost += std::abs(static_cast<int>(static_cast<std::int8_t>(trial[k])));
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestFilter = filter;
                // Keeps the winner without a copy; the old best lands in trial, which the next
                // filter overwrites completely.
                best.swap(trial);
            }
        }
        raw.push_back(static_cast<std::uint8_t>(bestFilter));
        raw.insert(raw.end(), best.begin(), best.end());
        // The next row is predicted from the unfiltered bytes, the ones a decoder has restored by
        // then.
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
            // Whole source pixels, at least one even when enlarging. From width 5 to 2 the columns
            // take pixels 0-1 and 2-4.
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
