/*
 * Turns chart text, plain or encrypted, into sorted chart data with highlights and speed
 * timelines. ReadChart recognises the format by its first characters, decrypts the input if it
 * matches none, and hands version-4 text with its symbols restored to V4Reader. That reader takes
 * one record per line, and each record relies on state left by earlier ones, so counts come before
 * their entries and the tempo map before beats. Errors inside the reader are thrown as
 * ChartReadError with a line number where one is known; ReadChart turns them into an empty result
 * and a message.
 */
#include "chart/ChartUtility.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "chart/ChartKeyword.h"
#include "chart/ChartUtilityObsoleted.h"
#include "chart/GameplayUtility.h"
#include "chart/StringEncryptor.h"
#include "common/NumberText.h"
#include "common/Utility.h"
#include "engine/Log.h"
#include "profile/GlobalSettings.h"

namespace TOVAMI::Utils {

using Data::ChartData;
using Data::EventLayerData;
using Data::NoteData;
using Data::TrackData;
using Data::TrackEvent;

std::string ChartReadError::Quote(std::string_view text) {
    constexpr std::size_t kMax = 40;
    // The limit is in bytes, not characters. With a three-byte character at bytes 38 to 40, end
    // moves from 40 back to 38 and the whole character is left out.
    std::size_t end = std::min(text.size(), kMax);
    // Back to the start of a UTF-8 sequence, so the quote stays valid text.
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    std::string quoted = "\"";
    for (const char c : text.substr(0, end)) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are written as two hex digits, so a tab shows as \x09 and the message
        // stays on one line.
        if (byte < 0x20 || byte == 0x7F) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            quoted += "\\x";
            quoted += Hex[byte >> 4];
            quoted += Hex[byte & 15];
        } else {
            quoted += c;
        }
    }
    // The dots stand inside the closing quote mark and appear only when something was cut off.
    return quoted + (end < text.size() ? "...\"" : "\"");
}

// ---------------------------------------------------------------------------------------------
// Sorting

namespace {

// Stricter than == for zeros, since 0 and -0 have different bits, and looser for NaN, which equals
// itself here when the bits match.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A field left out of this comparison would let SortLikeFastSort treat two notes that differ in it
// as interchangeable and pick an order of its own.
bool Identical(const NoteData& a, const NoteData& b) {
    return a.Type == b.Type && SameBits(a.HitTime, b.HitTime) && SameBits(a.HoldTime, b.HoldTime) &&
           a.DFlickKey == b.DFlickKey && a.DFlickNum == b.DFlickNum && SameBits(a.LocalSpeed, b.LocalSpeed) &&
           SameBits(a.LocalAlpha, b.LocalAlpha) && a.Attribute == b.Attribute &&
           a.BindingEventIndex == b.BindingEventIndex && SameBits(a.BindingEventOffset, b.BindingEventOffset) &&
           SameBits(a.PositionXOffset, b.PositionXOffset) && SameBits(a.PositionYOffset, b.PositionYOffset) &&
           a.IsHighLighted == b.IsHighLighted;
}

bool Identical(const TrackEvent& a, const TrackEvent& b) {
    return SameBits(a.StartTime, b.StartTime) && SameBits(a.EndTime, b.EndTime) &&
           SameBits(a.StartValue, b.StartValue) && SameBits(a.EndValue, b.EndValue) &&
           a.EasingType == b.EasingType && SameBits(a.StartRange, b.StartRange) &&
           SameBits(a.EndRange, b.EndRange) && a.CustomEasingIndex == b.CustomEasingIndex &&
           SameBits(a.Duration, b.Duration);
}

// FastSort's partition is quadratic (and recurses deeply) on some orders; its result differs from
// any other correct sort only in the order of distinguishable elements that compare equal.
template <class T>
void SortLikeFastSort(std::vector<T>& list) {
    if (list.size() < 2) return;
    const auto less = [](const T& a, const T& b) { return a.CompareTo(b) < 0; };
    // FastSort leaves a list that is already in order exactly as it is.
    if (std::is_sorted(list.begin(), list.end(), less)) return;
    // Sorting works on a copy, because the fallback below needs the list in its original order:
    // how FastSort places equal elements depends on where they started.
    std::vector<T> sorted = list;
    std::sort(sorted.begin(), sorted.end(), less);
    // Comparing neighbours is enough. Elements that compare equal stand together after the sort,
    // and if each matches the one before it bit for bit, the whole run is the same and its order
    // cannot be seen.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (!less(sorted[i - 1], sorted[i]) && !Identical(sorted[i - 1], sorted[i])) {
            Utility::FastSort(list);  // only the partition scheme itself knows their order
            return;
        }
    }
    list = std::move(sorted);
}

}  // namespace

void ChartUtility::SortNotes(std::vector<NoteData>& notes) { SortLikeFastSort(notes); }

// A list already in order comes back unchanged after one scan, so a second call, such as the one
// InitSpeedEvents makes, costs little.
void ChartUtility::SortEvents(std::vector<TrackEvent>& events) { SortLikeFastSort(events); }

// ---------------------------------------------------------------------------------------------
// Version-4 reader

namespace {

[[noreturn]] void Fail(int line, const std::string& message) {
    if (line > 0) throw ChartReadError("line " + std::to_string(line) + ": " + message);
    throw ChartReadError(message);
}

std::string Quote(std::string_view text) { return ChartReadError::Quote(text); }

std::string Str(std::int64_t value) { return std::to_string(value); }

// "1 track", "2 tracks".
std::string Count(std::int64_t value, std::string_view noun) {
    // Only 1 takes the singular, so an empty array reads "0 tracks".
    return Str(value) + " " + std::string(noun) + (value == 1 ? "" : "s");
}

// Decides which FieldScanner method parses a field, and so which member of Value receives it, as
// well as the wording of the error.
enum class FieldKind : std::uint8_t { Int, Dec };

struct FieldSpec {
    std::string_view Name;
    FieldKind Kind;
};

// Fields stand in the order they have on the line after the tag, and a field's position here is
// also its index in the Value array that ReadFields fills.
struct RecordSpec {
    std::string_view Name;
    std::span<const FieldSpec> Fields;
};

// Only the member that matches the field's kind is written; the other keeps what it held before.
// Reading the wrong one therefore gives no error, just a stale or zero value.
struct Value {
    std::int32_t Int = 0;
    float Dec = 0;
};

constexpr FieldSpec I(std::string_view name) { return {name, FieldKind::Int}; }
constexpr FieldSpec D(std::string_view name) { return {name, FieldKind::Dec}; }

// The V4Reader methods address these fields by number, as v[0], v[1] and so on. Adding or moving a
// field means changing the indexes and the array size in the method that reads the record.
constexpr FieldSpec kCountFields[] = {I("count")};
constexpr FieldSpec kTempoFields[] = {D("change beat"), D("BPM")};
constexpr FieldSpec kTrackFields[] = {I("track index"),          I("movement binding"),
                                      I("event binding index"),  D("event binding offset"),
                                      I("judgement binding"),    I("speed fixing")};
constexpr FieldSpec kNoteCountFields[] = {I("track index"), I("count")};
constexpr FieldSpec kNoteFields[] = {I("track index"), I("type"),           D("beat"),      D("hold length"),
                                     I("DFlick key"),  I("DFlick number"),  D("speed"),     D("alpha"),
                                     I("attribute"),   I("event binding index"), D("event binding offset"),
                                     D("X offset"),    D("Y offset")};
constexpr FieldSpec kLayerCountFields[] = {I("track index"), I("count")};
constexpr FieldSpec kEventCountFields[] = {I("track index"), I("layer index"), I("kind"), I("count")};
// The first three fields find the list. The other eight go to FillEvent as one block, so their
// order must match the camera event's fields after its kind.
constexpr FieldSpec kEventFields[] = {I("track index"), I("layer index"), I("kind"),
                                      D("start beat"),  D("end beat"),    D("start value"),
                                      D("end value"),   I("easing type"), D("start range"),
                                      D("end range"),   I("custom easing index")};
constexpr FieldSpec kCameraCountFields[] = {I("kind"), I("count")};
constexpr FieldSpec kCameraEventFields[] = {I("kind"),      D("start beat"),  D("end beat"),
                                            D("start value"), D("end value"), I("easing type"),
                                            D("start range"), D("end range"), I("custom easing index")};
constexpr FieldSpec kCameraBindingFields[] = {I("track index")};
// The two fields that every custom easing record shares, read first to learn which of the two full
// layouts below applies.
constexpr FieldSpec kEasingHeadFields[] = {I("index"), I("kind")};
constexpr FieldSpec kBezierFields[] = {I("index"), I("kind"), D("x1"), D("y1"), D("x2"), D("y2")};
constexpr int kSampleCount = 128;
// Index and kind, then 128 samples: 130 fields in all. The samples share one name, and an error
// tells them apart by field number.
constexpr auto kSampleFields = [] {
    std::array<FieldSpec, 2 + kSampleCount> fields{};
    fields[0] = I("index");
    fields[1] = I("kind");
    for (int i = 0; i < kSampleCount; ++i) fields[2 + i] = D("sample");
    return fields;
}();
// The sampled easing is the longest record, so an array of this size holds any of the three
// layouts that ReadEasing reads into it.
constexpr int kMaxFields = static_cast<int>(kSampleFields.size());

constexpr RecordSpec kTempoCount{"tempo count record", kCountFields};
constexpr RecordSpec kTempo{"tempo record", kTempoFields};
constexpr RecordSpec kTrackCount{"track count record", kCountFields};
constexpr RecordSpec kTrack{"track record", kTrackFields};
constexpr RecordSpec kNoteCount{"note count record", kNoteCountFields};
constexpr RecordSpec kNote{"note record", kNoteFields};
constexpr RecordSpec kLayerCount{"layer count record", kLayerCountFields};
constexpr RecordSpec kEventCount{"event count record", kEventCountFields};
constexpr RecordSpec kEvent{"event record", kEventFields};
constexpr RecordSpec kCameraCount{"camera event count record", kCameraCountFields};
constexpr RecordSpec kCameraEvent{"camera event record", kCameraEventFields};
constexpr RecordSpec kCameraBinding{"camera binding record", kCameraBindingFields};
constexpr RecordSpec kEasingCount{"custom easing count record", kCountFields};
// Shares its name with the two full layouts, so a message reads the same whichever pass over the
// line found the error.
constexpr RecordSpec kEasingHead{"custom easing record", kEasingHeadFields};
constexpr RecordSpec kBezier{"custom easing record", kBezierFields};
constexpr RecordSpec kSamples{"custom easing record", kSampleFields};

// Only called on the failure path: says what is wrong with field `index` of a record line.
[[noreturn]] void FieldError(std::string_view line, int lineNo, const RecordSpec& spec, int index,
                             std::string_view text) {
    // Each field follows one space, so the spaces on the line count the fields after the tag: "^ 0
    // 120" has two. A line that is too short is reported as such, rather than as an empty field.
    const auto expected = static_cast<std::int64_t>(spec.Fields.size());
    const auto found = static_cast<std::int64_t>(std::count(line.begin(), line.end(), ' '));
    if (found < expected)
        Fail(lineNo, "expected " + Str(expected) + (expected == 1 ? " field" : " fields") + ", found " + Str(found) +
                         " (" + std::string(spec.Name) + ")");
    const FieldSpec& field = spec.Fields[static_cast<std::size_t>(index)];
    const std::string what = "field " + Str(index + 1) + " (" + std::string(field.Name) + ") of the " +
                             std::string(spec.Name);
    // There were enough spaces, so an empty piece comes from two spaces in a row or from a space
    // that ends the line.
    if (text.empty()) Fail(lineNo, what + " is empty");
    Fail(lineNo, what + (field.Kind == FieldKind::Int ? " is not an integer: " : " is not a float number: ") +
                     Quote(text));
}

// The fixed-count split at single spaces (StringHelper::FastSplitInto's rules) fused with the
// number parsing, so each field is scanned once: a piece runs to the next space; once no space is
// left, the rest is the last piece and every later piece is empty. Plain numbers ("-12", "3.25")
// are parsed on the way; any other piece goes to ParseInt32 / ParseFloat, which define the rules.
class FieldScanner {
public:
    explicit FieldScanner(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

    void Skip() { Finish(p_); }

    // False when the piece is not an int32; `piece` then holds it.
    bool Int(std::int32_t& out, std::string_view& piece) {
        // Asked for a field after the last piece, the scanner reports an empty piece instead of
        // reading past the end.
        if (done_) return Empty(piece);
        const char* const start = p_;
        const char* q = p_;
        const bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        const char* const digits = q;
        std::int32_t value = 0;
        // Nine digits cannot overflow.
        for (; q < end_ && q - digits < 9 && IsDigit(*q); ++q) value = value * 10 + (*q - '0');
        // At least one digit is needed, which sends a lone "-" to ParseInt32. AtPieceEnd comes
        // last because it moves the cursor when it succeeds. A tenth digit is no piece end, so
        // longer numbers also take the slow way, where overflow is judged.
        if (q > digits && AtPieceEnd(q)) {
            out = negative ? -value : value;
            return true;
        }
        // The cursor has not moved yet, so the piece is taken again from its first character, sign
        // included.
        piece = Finish(start);
        const auto parsed = ParseInt32(piece);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }

    // False when the piece is not a float number; `piece` then holds it.
    bool Dec(float& out, std::string_view& piece) {
        if (done_) return Empty(piece);
        const char* const start = p_;
        const char* q = p_;
        const bool negative = q < end_ && *q == '-';
        if (negative) ++q;
        std::uint64_t mantissa = 0;
        // Digits counts those on both sides of the point, while fraction counts only those after
        // it and so gives the power of ten to divide by.
        int digits = 0, fraction = 0;
        // Nineteen digits fit in 64 bits. A twentieth stops the loop on a digit, which is no piece
        // end, and leaves the number to ParseFloat.
        for (; q < end_ && digits < 19 && IsDigit(*q); ++q, ++digits) mantissa = mantissa * 10 + Digit(*q);
        bool point = false;
        if (q < end_ && *q == '.') {
            point = true;
            ++q;
            for (; q < end_ && digits < 19 && IsDigit(*q); ++q, ++digits, ++fraction)
                mantissa = mantissa * 10 + Digit(*q);
        }
        // A number such as "5." with nothing after the point is left to ParseFloat, as is one with
        // an exponent, where the scan stops at the "e". AtPieceEnd is again last, since it moves
        // the cursor.
        if (digits > 0 && !(point && fraction == 0) && AtPieceEnd(q)) {
            // Trailing zeros would push the mantissa past the limits below for no gain: "3.2500"
            // goes from 32500 with four fraction digits to 325 with two.
            while (fraction > 0 && mantissa % 10 == 0) {
                mantissa /= 10;
                --fraction;
            }
            // Within 24 bits, over a power of ten that float holds exactly, one division is
            // correctly rounded, as from_chars is.
            if (mantissa < (1u << 24) && fraction <= 10) {
                // For "3.25" this is 325 / 100. Both operands are exact, so the division is the
                // only step that rounds.
                const float value = static_cast<float>(mantissa) / kPowersOfTen[fraction];
                out = negative ? -value : value;
                return true;
            }
            // AtPieceEnd has already stepped past the piece, and Finish has to read it from the
            // start once more.
            p_ = start;  // undo AtPieceEnd's step
            done_ = false;
        }
        piece = Finish(start);
        const auto parsed = ParseFloat(piece);
        if (!parsed) return false;
        out = *parsed;
        return true;
    }

private:
    // The last power a float holds exactly is 1e10, because 5 to the 10th is 9765625 and fits in
    // 24 bits, while 5 to the 11th, 48828125, does not. The length must cover the limit on
    // fraction in Dec.
    static constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

    // A character below '0' gives a negative difference, which becomes a huge unsigned value and
    // fails the same single comparison.
    static bool IsDigit(char c) { return static_cast<unsigned>(c - '0') <= 9; }
    static unsigned Digit(char c) { return static_cast<unsigned>(c - '0'); }

    // True when the piece ends at `q`; then steps over it and its space.
    bool AtPieceEnd(const char* q) {
        // The end of the line finishes the last piece. A space at the very end does not set done_,
        // so one more, empty, piece follows it.
        if (q == end_) {
            p_ = q;
            done_ = true;
            return true;
        }
        if (*q != ' ') return false;
        p_ = q + 1;
        return true;
    }

    // Takes everything up to the next space and steps over that one space only, so two spaces in a
    // row produce an empty piece between them.
    std::string_view Finish(const char* start) {
        p_ = start;
        while (p_ < end_ && *p_ != ' ') ++p_;
        const std::string_view piece(start, static_cast<std::size_t>(p_ - start));
        if (p_ < end_) ++p_;
        else done_ = true;
        return piece;
    }

    // A piece after the last one: empty, which is no number.
    static bool Empty(std::string_view& piece) {
        piece = {};
        return false;
    }

    // Start of the next piece. Being at end_ does not mean the pieces are used up, since an empty
    // last piece starts there too; done_ tells the two apart.
    const char* p_;
    const char* end_;
    bool done_ = false;
};

// A record's fields after its tag; text after the last field is ignored.
void ReadFields(std::string_view line, int lineNo, const RecordSpec& spec, Value* values) {
    // The caller's array must hold at least this many values. The first field that does not parse
    // ends the read with an exception, so code after this call can rely on all of them.
    const int n = static_cast<int>(spec.Fields.size());
    FieldScanner fields(line);
    fields.Skip();  // the tag
    std::string_view piece;
    for (int i = 0; i < n; ++i) {
        const bool ok = spec.Fields[static_cast<std::size_t>(i)].Kind == FieldKind::Int ? fields.Int(values[i].Int, piece)
                                                                                      : fields.Dec(values[i].Dec, piece);
        if (!ok) FieldError(line, lineNo, spec, i, piece);
    }
}

// The list-form split's second piece (the music offset and declared note count records).
std::optional<std::string_view> SecondPiece(std::string_view line) {
    // No space at all gives nothing, while a space with nothing after it gives an empty piece, and
    // the caller reports the two differently. For "! 120 x" the result is "120".
    const std::size_t first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const std::string_view rest = line.substr(first + 1);
    return rest.substr(0, rest.find(' '));
}

std::int64_t CountLines(std::string_view text) {
    // Must count the same breaks as LineCursor, because the reader uses this number as the limit
    // for its counts. "a\r\nb\rc" has one LF and one CR that stands alone, which makes three
    // lines; a break at the end adds an empty last line.
    std::int64_t lines = 1 + std::count(text.begin(), text.end(), '\n');
    if (text.find('\r') != std::string_view::npos)
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++lines;
    return lines;
}

// Splits at CR, LF and CR LF. The next position of each break is kept, so text with only one
// kind of break is still scanned once.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : text_(text), lf_(Find('\n', 0)), cr_(Find('\r', 0)) {}

    // Gives the lines without their breaks. Text that ends in a break yields an empty line last,
    // and empty text yields one empty line.
    bool Next(std::string_view& line) {
        if (done_) return false;
        // A new search runs only once the cursor has passed the position found before. Where a
        // kind of break does not occur, its position is the text size, which pos_ never exceeds,
        // so it is not searched for again.
        if (lf_ < pos_) lf_ = Find('\n', pos_);
        if (cr_ < pos_) cr_ = Find('\r', pos_);
        const std::size_t end = std::min(lf_, cr_);
        line = text_.substr(pos_, end - pos_);
        // No break is left, so the rest is the last line, and the next call returns false.
        if (end == text_.size()) {
            done_ = true;
        } else {
            pos_ = end + 1;
            // CR LF is one break. Without this step the LF would end an extra empty line and shift
            // the line numbers in later messages.
            if (text_[end] == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        }
        return true;
    }

private:
    std::size_t Find(char c, std::size_t from) const {
        // The text size stands for "none found", so the smaller of the two positions is also the
        // end of the last line.
        if (from >= text_.size()) return text_.size();
        const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data()) : text_.size();
    }

    // Declared before lf_ and cr_ on purpose: members are initialised in this order, and Find
    // reads text_ while it sets those two.
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t lf_, cr_;
    bool done_ = false;
};

// Marks slots that a count record made but no data record has reached. It needs isnan to detect,
// as NaN does not equal itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Slots that no data record filled yet. Read times are always finite, so NaN cannot come from a
// record.
NoteData UnfilledNote() {
    NoteData note;
    note.HitTime = kNaN;
    return note;
}
TrackEvent UnfilledEvent() {
    TrackEvent event;
    event.StartTime = kNaN;
    return event;
}
bool IsUnfilled(const NoteData& note) { return std::isnan(note.HitTime); }
bool IsUnfilled(const TrackEvent& event) { return std::isnan(event.StartTime); }

// CheckFilled compares this number with the list size to find records that were announced but not
// given.
template <class T>
std::int64_t CountFilled(const std::vector<T>& list) {
    return std::count_if(list.begin(), list.end(), [](const T& item) { return !IsUnfilled(item); });
}

// Reads one text once. The line methods fill chart_ and keep beside it the line numbers of the
// records that created each part, so that an error found later can still point at its cause. The
// text is only viewed and has to outlive the reader.
class V4Reader {
public:
    V4Reader(std::string_view text, const ChartUserOptions& options)
        : text_(text),
          lineCount_(CountLines(text)),
          chartOffsetReal_(options.ChartOffsetReal),
          noteSpeed_(options.GlobalNoteSpeed) {}

    ChartData Read() {
        LineCursor lines(text_);
        std::string_view line;
        while (lines.Next(line)) {
            // Raised before the line is read, so numbering starts at 1 and 0 stays free to mean
            // "no line". Empty lines count too.
            ++line_;
            ReadLine(line);
        }
        // From here on no current line exists; the checks pass the line of the record they blame.
        line_ = 0;
        // Must come first: the steps below dereference the track list, and Sort also the note and
        // layer lists, without testing them. It also makes sure that no NaN placeholder reaches
        // the sort.
        CheckComplete();
        CheckBindings();
        Sort();
        ChartUtility::InitNoteHighLight(chart_);
        // Needs the speed lists in time order, because each gap in the timeline runs to the start
        // of the next event.
        ChartUtility::InitSpeedEvents(chart_);
        // A member is not moved out by a plain return, so the move is written out. The reader is
        // spent afterwards.
        return std::move(chart_);
    }

private:
    struct LayerInfo {
        int Line = 0;  // the event count record that created the layer; 0 = empty slot
        // For each event kind, the line of the count record that made its list, or 0. ReadEvent
        // compares it with eventCountLine_ to see whose count started the cursor.
        std::array<int, EventLayerData::EventRange> ListLine{};
    };
    // Kept at the same index as the track in chart_.Tracks. Each method that replaces a track, its
    // notes or its layers has to update both sides.
    struct TrackInfo {
        int Line = 0;  // the track record; 0 = empty slot
        int NotesLine = 0;
        int LayersLine = 0;
        std::vector<LayerInfo> Layers;
    };

    void ReadLine(std::string_view line) {
        // An empty line is skipped, and the test also allows the reads of line[0] below.
        if (line.empty()) return;
        if (line[0] == '#') ReadVersion(line);
        // A '?' right after the first character turns most tags into the count record of their
        // family, as ",?" does for ",".
        const bool counted = line.size() > 1 && line[1] == '?';
        switch (line[0]) {
            case '!': ReadMusicOffset(line); break;
            case '@':
                if (line.starts_with("@,?")) ReadDeclaredNoteCount(line);
                break;
            case '^': counted ? ReadTempoCount(line) : ReadTempo(line); break;
            case ':': counted ? ReadTrackCount(line) : ReadTrack(line); break;
            case ',': counted ? ReadNoteCount(line) : ReadNote(line); break;
            case '[':
                if (counted) ReadLayerCount(line);
                break;
            case ']': counted ? ReadEventCount(line) : ReadEvent(line); break;
            case '%':
                // The longer tag is tested first, since "%]?" also starts with "%]". Whatever else
                // starts with '%' is read as a camera binding.
                if (line.starts_with("%]?")) ReadCameraEventCount(line);
                else if (line.starts_with("%]")) ReadCameraEvent(line);
                else ReadCameraBinding(line);
                break;
            case '=': counted ? ReadEasingCount(line) : ReadEasing(line); break;
            default: break;  // storyboard and unknown lines carry nothing
        }
    }

    // --- header records

    void ReadVersion(std::string_view line) {
        // The whole rest of the line has to be the number, so "#4" gives 4. Should several such
        // lines occur, the last one wins.
        const auto version = ParseInt32(line.substr(1));
        if (!version) Fail(line_, "the version record's value is not an integer: " + Quote(line.substr(1)));
        chart_.Version = *version;
    }

    // For records with a single integer, split by SecondPiece rather than by a RecordSpec. Both
    // parts of the name are used only in messages.
    std::int32_t ReadListFormValue(std::string_view line, std::string_view record, std::string_view field) {
        const auto piece = SecondPiece(line);
        if (!piece) Fail(line_, "expected 1 field, found 0 (" + std::string(record) + ")");
        const auto value = ParseInt32(*piece);
        if (!value) {
            if (piece->empty()) Fail(line_, "field 1 (" + std::string(field) + ") of the " + std::string(record) + " is empty");
            Fail(line_, "field 1 (" + std::string(field) + ") of the " + std::string(record) +
                            " is not an integer: " + Quote(*piece));
        }
        return *value;
    }

    void ReadMusicOffset(std::string_view line) {
        const std::int32_t ms = ReadListFormValue(line, "music offset record", "offset in ms");
        // Milliseconds become seconds, less the user's own offset: 120 ms with an offset of 0.02
        // gives 0.1. Time subtracts the result at the moment it converts a beat, so this record
        // has to precede the notes and events it should shift.
        chart_.Offset = static_cast<float>(ms) / 1000.0f - chartOffsetReal_;
    }

    // Each real note takes a line, so a count beyond them (or below zero) cannot be right; one
    // that is merely wrong reads, and ChartSummary reports it.
    void ReadDeclaredNoteCount(std::string_view line) {
        const std::int32_t count = ReadListFormValue(line, "chart note count record", "count");
        if (count < 0) Fail(line_, "the chart note count record declares a negative count (" + Str(count) + ")");
        if (count > lineCount_)
            Fail(line_, "the chart note count record declares " + Str(count) + " notes, more than the " +
                            Str(lineCount_) + " lines of the text");
        chart_.NoteCount = count;
    }

    // A count larger than the text has lines cannot be filled; refusing it keeps hostile texts
    // from allocating without bound. `filled` counts go into one budget for the same reason.
    std::int32_t CheckCount(std::int32_t count, const RecordSpec& spec, bool filled) {
        // Each entry needs a line of its own, which gives the limit. In a text of 10 lines, a
        // count of 6 notes followed by one of 5 events passes the single limit twice but fails the
        // budget at 11.
        if (count < 0) Fail(line_, "the " + std::string(spec.Name) + " has a negative count (" + Str(count) + ")");
        if (count > lineCount_)
            Fail(line_, "the " + std::string(spec.Name) + " announces " + Str(count) + ", more than the " +
                            Str(lineCount_) + " lines of the text");
        if (filled) {
            // The budget only grows: a second count record for the same list is added on top of
            // the first. The sum has 64 bits, so adding 32-bit counts, each at most the line
            // count, stops at the limit long before it could overflow.
            announced_ += count;
            if (announced_ > lineCount_)
                Fail(line_, "the count records announce " + Str(announced_) + " entries in all, more than the " +
                                Str(lineCount_) + " lines of the text");
        }
        return count;
    }

    void ReadTempoCount(std::string_view line) {
        Value v[1];
        ReadFields(line, line_, kTempoCount, v);
        const std::int32_t n = CheckCount(v[0].Int, kTempoCount, false);
        // A second tempo count record starts the map over and drops the groups read before. A
        // count of 0 leaves an empty map, which Time refuses.
        chart_.BpmGroups.emplace(static_cast<std::size_t>(n));
        tempoCursor_ = 0;
        tempoCountLine_ = line_;
    }

    void ReadTempo(std::string_view line) {
        Value v[2];
        ReadFields(line, line_, kTempo, v);
        if (!chart_.BpmGroups) Fail(line_, "tempo record before its count record");
        auto& groups = *chart_.BpmGroups;
        if (tempoCursor_ >= static_cast<std::int64_t>(groups.size()))
            Fail(line_, "more tempo records than the count record on line " + Str(tempoCountLine_) + " announced (" +
                            Str(static_cast<std::int64_t>(groups.size())) + ")");
        Data::BpmGroup& group = groups[static_cast<std::size_t>(tempoCursor_)];
        group = Data::BpmGroup{};
        group.ChangeBeat = v[0].Dec;
        group.TargetBpm = v[1].Dec;
        // The map is prepared once, when the last announced group is in, because Init works on the
        // whole list. The tempo records must therefore be complete before the first note or event.
        if (++tempoCursor_ == static_cast<std::int64_t>(groups.size())) {
            GameplayUtility::Init(groups);
            for (const auto& g : groups)
                if (!std::isfinite(g.Duration))
                    Fail(line_, "the tempo map gives a time that is not finite (is a BPM 0?)");
        }
    }

    // Beat → chart time, with the tempo map as it stands now.
    float Time(float beat) const {
        if (!chart_.BpmGroups || chart_.BpmGroups->empty())
            Fail(line_, "a beat is converted before the tempo map has a group (the tempo records come first)");
        // Taking off the offset here puts notes, track events and camera events on the same clock.
        return GameplayUtility::GetTimeFromBeat(beat, *chart_.BpmGroups) - chart_.Offset;
    }

    // Refuses infinity as well as NaN. For start and hit times this also keeps the unfilled marker
    // unambiguous.
    void CheckFinite(float value, std::string_view what) const {
        if (!std::isfinite(value))
            Fail(line_, "the " + std::string(what) + " is not a finite number (check the beats and the tempo map)");
    }

    // --- tracks

    void ReadTrackCount(std::string_view line) {
        Value v[1];
        ReadFields(line, line_, kTrackCount, v);
        const std::int32_t n = CheckCount(v[0].Int, kTrackCount, true);
        if (n > ChartUtility::MaxTracks)
            Fail(line_, "the track count record announces " + Str(n) + " tracks; a chart may have at most " +
                            Str(ChartUtility::MaxTracks));
        // Creates empty slots that the track records fill by index, in any order. A second track
        // count record discards the tracks read so far, together with their line information.
        chart_.Tracks.emplace(static_cast<std::size_t>(n));
        trackInfo_.assign(static_cast<std::size_t>(n), TrackInfo{});
        tracksLine_ = line_;
    }

    void ReadTrack(std::string_view line) {
        Value v[6];
        ReadFields(line, line_, kTrack, v);
        const std::size_t index = TrackIndex(v[0].Int, kTrack);
        // Built from scratch, so a repeated record for the same track drops the notes and layers
        // it had. The reset of trackInfo_ below keeps both sides in step.
        TrackData track;
        track.BindingMovementIndex = v[1].Int;
        track.BindingEventIndex = v[2].Int;
        track.BindingEventOffset = v[3].Dec;
        track.BindingJudgementIndex = v[4].Int;
        // Any value but 1 leaves the speed under the user's setting; see ReadNote.
        track.NoteSpeedFixing = v[5].Int == 1;
        (*chart_.Tracks)[index] = std::move(track);
        trackInfo_[index] = TrackInfo{};
        trackInfo_[index].Line = line_;
    }

    // Checks only that the slot exists. Records that add something to a track go through
    // FilledTrack instead.
    std::size_t TrackIndex(std::int32_t index, const RecordSpec& spec) const {
        if (!chart_.Tracks) Fail(line_, std::string(spec.Name) + " before the track count record");
        const auto size = static_cast<std::int64_t>(chart_.Tracks->size());
        if (index < 0 || index >= size)
            Fail(line_, std::string(spec.Name) + " names track " + Str(index) + ", outside the track array (" +
                            Count(size, "track") + ")");
        return static_cast<std::size_t>(index);
    }

    // A track that a track record created.
    std::size_t FilledTrack(std::int32_t index, const RecordSpec& spec) const {
        // The slot exists as soon as the count record is read, but ReadTrack overwrites it as a
        // whole. Notes or layers stored before that would be lost, hence the demand for the track
        // record first.
        const std::size_t i = TrackIndex(index, spec);
        if (trackInfo_[i].Line == 0)
            Fail(line_, std::string(spec.Name) + " for track " + Str(index) + " before its track record");
        return i;
    }

    // --- notes

    void ReadNoteCount(std::string_view line) {
        Value v[2];
        ReadFields(line, line_, kNoteCount, v);
        const std::size_t t = FilledTrack(v[0].Int, kNoteCount);
        const std::int32_t n = CheckCount(v[1].Int, kNoteCount, true);
        (*chart_.Tracks)[t].Notes.emplace(static_cast<std::size_t>(n), UnfilledNote());
        trackInfo_[t].NotesLine = line_;
        // One cursor serves all tracks. A note goes to this position in the track it names, so the
        // notes of a track belong right after its count record, before the count of another track.
        noteCursor_ = 0;
        noteCountLine_ = line_;
        noteCountTrack_ = static_cast<std::int32_t>(t);
    }

    void ReadNote(std::string_view line) {
        Value v[13];
        ReadFields(line, line_, kNote, v);
        const std::size_t t = FilledTrack(v[0].Int, kNote);
        TrackData& track = (*chart_.Tracks)[t];
        if (!track.Notes) Fail(line_, "note record for track " + Str(v[0].Int) + " before its count record");
        auto& notes = *track.Notes;
        const auto size = static_cast<std::int64_t>(notes.size());
        if (noteCursor_ >= size) {
            // Two causes need two messages: either this track's own count was too small, or the
            // cursor was started by another count record and has run past the end of this track's
            // list.
            if (noteCountTrack_ == v[0].Int && noteCountLine_ == trackInfo_[t].NotesLine)
                Fail(line_, "more note records than the count record on line " + Str(noteCountLine_) +
                                " announced (" + Str(size) + ")");
            Fail(line_, "note record for track " + Str(v[0].Int) + " is note " + Str(noteCursor_ + 1) +
                            " since the note count record on line " + Str(noteCountLine_) + ", but track " +
                            Str(v[0].Int) + " has room for " + Str(size));
        }
        if (v[1].Int < 0 || v[1].Int > static_cast<std::int32_t>(Data::NoteType::Flick))
            Fail(line_, "note type " + Str(v[1].Int) + " is not a note type (0 to 4)");

        NoteData& note = notes[static_cast<std::size_t>(noteCursor_++)];
        // Replaces the placeholder, NaN hit time included, with the defaults, so nothing of it is
        // left in a field that is not set below.
        note = NoteData{};
        note.Type = static_cast<Data::NoteType>(v[1].Int);
        note.HitTime = Time(v[2].Dec);
        // The length is given in beats, so both ends are converted and then subtracted. Beat 4
        // with length 2 lasts Time(6) - Time(4), which stays right when the tempo changes during
        // the hold; the offset cancels out.
        const float end = Time(v[2].Dec + v[3].Dec);
        note.HoldTime = end - note.HitTime;
        note.DFlickKey = v[4].Int;
        note.DFlickNum = v[5].Int;
        // A track with fixed speed ignores the user's global speed. With a global speed of 2, a
        // note of 1.5 gets 3 on an ordinary track and stays 1.5 on a fixed one.
        note.LocalSpeed = v[6].Dec * (track.NoteSpeedFixing ? 1.0f : noteSpeed_);
        note.LocalAlpha = v[7].Dec;
        note.Attribute = v[8].Int;
        note.BindingEventIndex = v[9].Int;
        note.BindingEventOffset = v[10].Dec;
        note.PositionXOffset = v[11].Dec;
        note.PositionYOffset = v[12].Dec;
        // The fields were parsed one by one, but the conversion and the product can still leave
        // the float range, so the results are tested as well.
        CheckFinite(note.HitTime, "note's hit time");
        CheckFinite(note.HoldTime, "note's hold time");
        CheckFinite(note.LocalSpeed, "note's speed");
    }

    // --- event layers

    void ReadLayerCount(std::string_view line) {
        Value v[2];
        ReadFields(line, line_, kLayerCount, v);
        const std::size_t t = FilledTrack(v[0].Int, kLayerCount);
        const std::int32_t n = CheckCount(v[1].Int, kLayerCount, true);
        (*chart_.Tracks)[t].EventLayers.emplace(static_cast<std::size_t>(n));
        // Replaced together with the layers, so the line information of an earlier layer array
        // cannot be taken for that of the new one.
        trackInfo_[t].Layers.assign(static_cast<std::size_t>(n), LayerInfo{});
        trackInfo_[t].LayersLine = line_;
    }

    // The layer slot a record names, on a track whose layer array exists.
    std::size_t LayerIndex(std::size_t t, std::int32_t layer, std::int32_t trackIndex, const RecordSpec& spec) const {
        // The track comes in twice: t indexes the arrays, and trackIndex is the number as written,
        // for the message.
        const TrackData& track = (*chart_.Tracks)[t];
        if (!track.EventLayers)
            Fail(line_, std::string(spec.Name) + " for track " + Str(trackIndex) + " before its layer count record");
        const auto size = static_cast<std::int64_t>(track.EventLayers->size());
        if (layer < 0 || layer >= size)
            Fail(line_, std::string(spec.Name) + " names layer " + Str(layer) + " of track " + Str(trackIndex) +
                            ", outside its layer array (" + Count(size, "layer") + ")");
        return static_cast<std::size_t>(layer);
    }

    // Kinds index ListLine, cameraListLine_ and the event lists, so this has to run before any of
    // those uses. The range is the number of kinds, one above the highest.
    void CheckKind(std::int32_t kind, int range) const {
        if (kind < 0 || kind >= range)
            Fail(line_, "kind " + Str(kind) + " is not an event kind (0 to " + Str(range - 1) + ")");
    }

    void ReadEventCount(std::string_view line) {
        Value v[4];
        ReadFields(line, line_, kEventCount, v);
        const std::size_t t = FilledTrack(v[0].Int, kEventCount);
        const std::size_t l = LayerIndex(t, v[1].Int, v[0].Int, kEventCount);
        CheckKind(v[2].Int, EventLayerData::EventRange);
        const std::int32_t n = CheckCount(v[3].Int, kEventCount, true);
        LayerInfo& info = trackInfo_[t].Layers[l];
        if (info.Line == 0) info.Line = line_;  // the layer exists from now on
        EventLayerData& layer = (*(*chart_.Tracks)[t].EventLayers)[l];
        // Makes a new list of n entries for this kind; the placeholders written below let
        // CheckComplete see which of them never got a record.
        layer.InitEventByIndex(v[2].Int, n);
        auto& list = **layer.GetEventByIndex(v[2].Int);
        std::fill(list.begin(), list.end(), UnfilledEvent());
        info.ListLine[static_cast<std::size_t>(v[2].Int)] = line_;
        // Shared by the lists of all layers and tracks, as noteCursor_ is by the tracks: the event
        // records that follow fill slots 0, 1, 2 and so on of the list they name.
        eventCursor_ = 0;
        eventCountLine_ = line_;
    }

    // Expects v to point at the start beat, with the remaining seven fields behind it. Event and
    // camera event records differ only in what stands before that, so both use this.
    void FillEvent(TrackEvent& event, const Value* v) const {
        event = TrackEvent{};
        event.StartTime = Time(v[0].Dec);
        event.EndTime = Time(v[1].Dec);
        event.StartValue = v[2].Dec;
        event.EndValue = v[3].Dec;
        event.EasingType = v[4].Int;
        event.StartRange = v[5].Dec;
        event.EndRange = v[6].Dec;
        event.CustomEasingIndex = v[7].Int;
        CheckFinite(event.StartTime, "event's start time");
        CheckFinite(event.EndTime, "event's end time");
    }

    // The slot at a family's cursor; `sameList` says whether the cursor's last count record
    // created this list (the cursor is shared by every list of the family).
    TrackEvent& NextSlot(std::vector<TrackEvent>& list, std::int64_t& cursor, int countLine, bool sameList,
                         const std::string& record) const {
        const auto size = static_cast<std::int64_t>(list.size());
        // At the end of the list the failure depends on who started the cursor: an announced count
        // that was too small, or a count record that belongs to another list.
        if (cursor >= size) {
            if (sameList)
                Fail(line_, "more " + record + "s than the count record on line " + Str(countLine) + " announced (" +
                                Str(size) + ")");
            Fail(line_, record + " is entry " + Str(cursor + 1) + " since the count record on line " +
                            Str(countLine) + ", but its list has room for " + Str(size));
        }
        // The cursor moves on with each slot handed out, so two records that follow one count
        // never share a slot.
        return list[static_cast<std::size_t>(cursor++)];
    }

    void ReadEvent(std::string_view line) {
        Value v[11];
        ReadFields(line, line_, kEvent, v);
        const std::size_t t = FilledTrack(v[0].Int, kEvent);
        const std::size_t l = LayerIndex(t, v[1].Int, v[0].Int, kEvent);
        // The layer count record only reserves the slot; the first event count record for the
        // layer, of whatever kind, brings it into being.
        if (trackInfo_[t].Layers[l].Line == 0)
            Fail(line_, "event record for layer " + Str(v[1].Int) + " of track " + Str(v[0].Int) +
                            ", which no event count record created");
        CheckKind(v[2].Int, EventLayerData::EventRange);
        auto& list = *(*(*chart_.Tracks)[t].EventLayers)[l].GetEventByIndex(v[2].Int);
        if (!list)
            Fail(line_, "event record for track " + Str(v[0].Int) + ", layer " + Str(v[1].Int) + ", kind " +
                            Str(v[2].Int) + " before its count record");
        // Each count record has a line to itself, so equal line numbers mean that the last count
        // record is the one that made this list.
        const bool sameList = trackInfo_[t].Layers[l].ListLine[static_cast<std::size_t>(v[2].Int)] == eventCountLine_;
        // Skips track, layer and kind, so FillEvent starts at the start beat.
        FillEvent(NextSlot(*list, eventCursor_, eventCountLine_, sameList, "event record"), v + 3);
    }

    // --- camera

    void ReadCameraEventCount(std::string_view line) {
        // The same scheme as for track events, with a cursor of its own, so camera and track
        // records do not disturb each other's positions.
        Value v[2];
        ReadFields(line, line_, kCameraCount, v);
        CheckKind(v[0].Int, Data::CameraData::EventRange);
        const std::int32_t n = CheckCount(v[1].Int, kCameraCount, true);
        chart_.Camera.InitEventByIndex(v[0].Int, n);
        auto& list = **chart_.Camera.GetEventByIndex(v[0].Int);
        std::fill(list.begin(), list.end(), UnfilledEvent());
        cameraListLine_[static_cast<std::size_t>(v[0].Int)] = line_;
        cameraCursor_ = 0;
        cameraCountLine_ = line_;
    }

    void ReadCameraEvent(std::string_view line) {
        Value v[9];
        ReadFields(line, line_, kCameraEvent, v);
        CheckKind(v[0].Int, Data::CameraData::EventRange);
        auto& list = *chart_.Camera.GetEventByIndex(v[0].Int);
        if (!list) Fail(line_, "camera event record of kind " + Str(v[0].Int) + " before its count record");
        const bool sameList = cameraListLine_[static_cast<std::size_t>(v[0].Int)] == cameraCountLine_;
        // Only the kind stands before the start beat, hence v + 1 where track events use v + 3.
        FillEvent(NextSlot(*list, cameraCursor_, cameraCountLine_, sameList, "camera event record"), v + 1);
    }

    void ReadCameraBinding(std::string_view line) {
        Value v[1];
        ReadFields(line, line_, kCameraBinding, v);
        chart_.Camera.BindingMovementIndex = v[0].Int;
        // Kept for CheckBindings, which tests the track number only after the last line, because
        // tracks may still follow this record.
        cameraBindingLine_ = line_;
    }

    // --- custom easings

    void ReadEasingCount(std::string_view line) {
        Value v[1];
        ReadFields(line, line_, kEasingCount, v);
        const std::int32_t n = CheckCount(v[0].Int, kEasingCount, false);
        // Without the clear, resize would keep curves from before this record. Now every slot
        // starts out as a null pointer.
        chart_.CustomEasings.clear();
        chart_.CustomEasings.resize(static_cast<std::size_t>(n));
    }

    void ReadEasing(std::string_view line) {
        Value v[kMaxFields];
        // The first pass reads index and kind only; the second reads the whole line again with the
        // layout that the kind selects, writing the same first two values.
        ReadFields(line, line_, kEasingHead, v);
        const std::int32_t index = v[0].Int;
        if (index < 0) Fail(line_, "custom easing index " + Str(index) + " is outside the curve array");
        // Growing the array to the index is a count in disguise: bounded the same way.
        if (index >= lineCount_)
            Fail(line_, "custom easing index " + Str(index) + " is beyond the " + Str(lineCount_) +
                            " lines of the text");
        std::unique_ptr<Data::CustomEasingData> curve;
        // Kind 0 is a curve given by two control points; every other kind is read as 128 samples.
        if (v[1].Int == 0) {
            ReadFields(line, line_, kBezier, v);
            auto bezier = std::make_unique<Data::CustomEasingDataBezier>();
            bezier->CurrentData.emplace(v[2].Dec, v[3].Dec, v[4].Dec, v[5].Dec);
            curve = std::move(bezier);
        } else {
            ReadFields(line, line_, kSamples, v);
            auto samples = std::make_unique<Data::CustomEasingDataMathExp>();
            auto& data = samples->CurrentData.emplace(static_cast<std::size_t>(kSampleCount));
            // The samples follow index and kind, so they come from v[2] to v[129].
            for (int i = 0; i < kSampleCount; ++i) data[static_cast<std::size_t>(i)] = v[2 + i].Dec;
            curve = std::move(samples);
        }
        auto& easings = chart_.CustomEasings;
        // The announced count does not limit the index. With 3 slots, index 5 grows the array to 6
        // and leaves slots 3 and 4 null unless other records fill them.
        if (static_cast<std::size_t>(index) >= easings.size()) easings.resize(static_cast<std::size_t>(index) + 1);
        easings[static_cast<std::size_t>(index)] = std::move(curve);
    }

    // --- after the last line

    void CheckComplete() const {
        // There is no record to point at, so this message goes out without a line.
        if (!chart_.Tracks) Fail(0, "the chart has no track count record (':?')");
        const auto& tracks = *chart_.Tracks;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const TrackData& track = tracks[t];
            const TrackInfo& info = trackInfo_[t];
            const std::string name = "track " + Str(static_cast<std::int64_t>(t));
            if (info.Line == 0)
                Fail(tracksLine_, "the track count record announces " + Str(static_cast<std::int64_t>(tracks.size())) +
                                      " tracks, but " + name + " has no track record");
            // A track without notes still needs a count record of 0, which makes an empty list; a
            // list that was never made stops the read here.
            if (!track.Notes)
                Fail(info.Line, name + " has no note count record (a track without notes needs ',? " +
                                    Str(static_cast<std::int64_t>(t)) + " 0')");
            CheckFilled(*track.Notes, info.NotesLine, "the note count record for " + name, "notes");
            if (!track.EventLayers) Fail(info.Line, name + " has no layer count record ('[?')");
            const auto& layers = *track.EventLayers;
            for (std::size_t l = 0; l < layers.size(); ++l) {
                const LayerInfo& layerInfo = info.Layers[l];
                if (layerInfo.Line == 0)
                    Fail(info.LayersLine, "the layer count record for " + name + " announces " +
                                              Str(static_cast<std::int64_t>(layers.size())) + " layers, but layer " +
                                              Str(static_cast<std::int64_t>(l)) +
                                              " was never created by an event count record (']?')");
                // A kind without a count record is allowed and simply has no list. One that was
                // announced has to be filled to its last entry.
                for (int k = 0; k < EventLayerData::EventRange; ++k) {
                    const auto& list = *layers[l].GetEventByIndex(k);
                    if (list)
                        CheckFilled(*list, layerInfo.ListLine[static_cast<std::size_t>(k)],
                                    "the event count record for " + name + ", layer " +
                                        Str(static_cast<std::int64_t>(l)) + ", kind " + Str(k),
                                    "events");
                }
            }
        }
        // Camera lists are optional as well, so a chart without camera events passes.
        for (int k = 0; k < Data::CameraData::EventRange; ++k) {
            const auto& list = *chart_.Camera.GetEventByIndex(k);
            if (list)
                CheckFilled(*list, cameraListLine_[static_cast<std::size_t>(k)],
                            "the camera event count record of kind " + Str(k), "events");
        }
    }

    template <class T>
    static void CheckFilled(const std::vector<T>& list, int line, const std::string& record, std::string_view items) {
        // Counts slots by their marker instead of trusting the cursor, since one cursor serves
        // many lists and says nothing about any earlier one.
        const std::int64_t filled = CountFilled(list);
        if (filled != static_cast<std::int64_t>(list.size()))
            Fail(line, record + " announces " + Str(static_cast<std::int64_t>(list.size())) + " " +
                           std::string(items) + ", but only " + Str(filled) + (filled == 1 ? " was" : " were") + " given");
    }

    // A binding to a track that does not exist, or movement bindings that form a loop, would break
    // the play that builds the track hierarchy from them.
    void CheckBindings() const {
        const auto& tracks = *chart_.Tracks;
        const auto n = static_cast<std::int64_t>(tracks.size());
        // Only the upper end is tested: a negative index means that there is no binding, and the
        // walk below stops at it.
        const auto outside = [&](std::int32_t index) { return index >= n; };
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            const std::string name = "track " + Str(static_cast<std::int64_t>(t));
            if (outside(tracks[t].BindingMovementIndex))
                Fail(trackInfo_[t].Line, name + " follows the movement of track " +
                                             Str(tracks[t].BindingMovementIndex) + ", which does not exist (" +
                                             Count(n, "track") + ")");
            if (outside(tracks[t].BindingJudgementIndex))
                Fail(trackInfo_[t].Line, name + " passes its touches to track " +
                                             Str(tracks[t].BindingJudgementIndex) + ", which does not exist (" +
                                             Count(n, "track") + ")");
        }
        if (outside(chart_.Camera.BindingMovementIndex))
            Fail(cameraBindingLine_, "the camera follows track " + Str(chart_.Camera.BindingMovementIndex) +
                                         ", which does not exist (" + Count(n, "track") + ")");

        // A track follows at most one other, so the bindings form chains that can be walked
        // without recursion. OnPath marks tracks of the present walk, Done those already known to
        // lead to no loop.
        enum : std::uint8_t { Unvisited, OnPath, Done };
        std::vector<std::uint8_t> state(tracks.size(), Unvisited);
        std::vector<std::int32_t> path;
        for (std::size_t start = 0; start < tracks.size(); ++start) {
            path.clear();
            std::int32_t j = static_cast<std::int32_t>(start);
            // Each track is entered once over all walks, so the work grows with the number of
            // tracks and not with the length of the chains.
            while (j >= 0 && state[static_cast<std::size_t>(j)] == Unvisited) {
                state[static_cast<std::size_t>(j)] = OnPath;
                path.push_back(j);
                j = tracks[static_cast<std::size_t>(j)].BindingMovementIndex;
            }
            // The walk came back to a track of its own path. With 0 following 1, 1 following 2 and
            // 2 following 0, the walk from 0 marks all three and meets 0 again. Ending on a Done
            // track is no loop.
            if (j >= 0 && state[static_cast<std::size_t>(j)] == OnPath)
                Fail(trackInfo_[static_cast<std::size_t>(j)].Line,
                     "the movement bindings of track " + Str(j) + " lead back to itself");
            // Has to happen before the next start, or a later chain that joins this one would be
            // taken for a loop.
            for (const std::int32_t k : path) state[static_cast<std::size_t>(k)] = Done;
        }
    }

    // Runs after CheckComplete, which guarantees that each track has its note and layer lists;
    // event kinds without a list are passed over.
    void Sort() {
        for (TrackData& track : *chart_.Tracks) {
            ChartUtility::SortNotes(*track.Notes);
            for (EventLayerData& layer : *track.EventLayers)
                for (int k = 0; k < EventLayerData::EventRange; ++k)
                    if (auto& list = *layer.GetEventByIndex(k)) ChartUtility::SortEvents(*list);
        }
    }

    std::string_view text_;
    std::int64_t lineCount_;
    // Number of the line being read, used by the messages. It is 0 before the first line and after
    // the last.
    int line_ = 0;
    float chartOffsetReal_ = 0;
    float noteSpeed_ = 1;
    ChartData chart_;

    std::int64_t announced_ = 0;
    // Next free slot for each family of records. Each count record of a family sets its cursor
    // back to 0.
    std::int64_t tempoCursor_ = 0, noteCursor_ = 0, eventCursor_ = 0, cameraCursor_ = 0;
    // Line of the latest count record in each family, named in messages and, for events, compared
    // with the stored list lines.
    int tempoCountLine_ = 0, noteCountLine_ = 0, eventCountLine_ = 0, cameraCountLine_ = 0;
    // Track of the latest note count record; -1 matches no track.
    std::int32_t noteCountTrack_ = -1;
    int tracksLine_ = 0;
    int cameraBindingLine_ = 0;
    std::vector<TrackInfo> trackInfo_;
    std::array<int, Data::CameraData::EventRange> cameraListLine_{};
};

// A text this reader knows, or nothing. A text the caller owns (a decrypted one) is restored
// where it lies.
std::optional<ChartData> Recognise(std::string_view text, const ChartUserOptions& options,
                                   std::string* owned = nullptr) {
    // A recognised text that cannot be read throws from here, whereas an empty result means only
    // that the start of the text is unknown. ReadChartCore decrypts in the second case alone.
    if (text.starts_with("ver,")) return ChartUtility::ChartUtilityObsoleted::ReadFormatV3(text, options);
    if (!text.starts_with(ChartUtility::V4)) return std::nullopt;
    if (!owned) return ChartUtility::ReadFormatV4(ChartUtility::ConvertChartKeyword(text), options);
    // Restoring swaps bytes one for one and keeps the length. When owned is given, it has to be
    // the same string that text views, because the reader continues on *owned.
    ChartKeyword::RestoreInPlace(*owned);
    return ChartUtility::ReadFormatV4(*owned, options);
}

}  // namespace

ChartUserOptions ChartUserOptions::FromSettings() {
    const auto& settings = Global::GlobalSettings::CurrentSettings();
    // The values are copied once, so a later change of the settings does not affect a read that is
    // under way. Their order must match the order of the struct's members.
    return {settings.ChartOffsetReal(), settings.GlobalNoteSpeed()};
}

namespace {

constexpr std::string_view kWhatAChartIs =
    "a chart starts with \"#_\" (version 4 as stored) or \"ver,\" (legacy), or is one of these encrypted (Base64)";

// Why a text that is neither format nor ciphertext cannot be read: what the text is, and what was
// expected. `decoder` is the decryption's complaint.
std::string DescribeUnreadable(std::string_view text, const std::exception& decoder) {
    // The type of the exception tells the two stages apart: invalid_argument stands for text that
    // is not Base64, anything else for a failure after that.
    const bool notBase64 = dynamic_cast<const std::invalid_argument*>(&decoder) != nullptr;
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return std::string(text.empty() ? "the text is empty" : "the text is only white space") + "; " +
               std::string(kWhatAChartIs);
    // Tested before UTF-16, because the UTF-32 mark FF FE 00 00 starts with the UTF-16 mark FF FE.
    // The length is given explicitly, since a view made from the literal alone would stop at its
    // first NUL.
    if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || text.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
        return "the text is UTF-32 (it starts with a UTF-32 byte-order mark); save the chart as UTF-8";
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        return "the text is UTF-16 (it starts with a UTF-16 byte-order mark); save the chart as UTF-8";
    // Comes after the byte-order marks, which give a more exact answer for text that also holds
    // NUL bytes.
    if (text.find('\0') != std::string_view::npos)
        return "the text holds NUL bytes: it is not a chart text (UTF-16 without a byte-order mark?); " +
               std::string(kWhatAChartIs);
    if (text.starts_with(ChartUtility::V4Restored))
        return "the text is a restored version-4 chart (its first line is \"#4\"); the game reads the stored "
               "form: run \"tovami-chart encode\" on it";
    if (!notBase64)
        return "the text is Base64 but does not decrypt with this build's cipher key and IV (" +
               std::string(decoder.what()) + "): encrypted by a build with another key, or damaged";
    // Only the first line is quoted, and ChartReadError::Quote shortens it further. Without a line
    // break substr takes the whole text.
    const std::string_view firstLine = text.substr(0, text.find_first_of("\r\n"));
    std::string detail = decoder.what();
    // Drops the decoder's prefix up to the first colon and space, so "name: reason" leaves
    // "reason"; a message without one is used whole.
    if (const std::size_t colon = detail.find(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    return "the text starts with " + ChartReadError::Quote(firstLine) + ", which is not a chart, and it is not "
           "an encrypted chart either (not Base64: " + detail + "); " + std::string(kWhatAChartIs);
}

}  // namespace

namespace {

// Reads `input`; on failure `message` says why and `logged` whether the reader's rule logs it.
std::optional<ChartData> ReadChartCore(std::string_view input, const ChartUserOptions& options, std::string& message,
                                       bool& logged) {
    try {
        // Plain text is tried first. A plain chart with an error in it throws past the decryption
        // to the outer handler, so its own message is the one reported.
        if (auto chart = Recognise(input, options)) return chart;
        std::string decrypted;
        try {
            decrypted = Tools::StringEncryptor::Decrypt(input);
        } catch (const std::exception& error) {
            // Thrown from the inner handler, so the outer one below catches it and treats it like
            // any other read error. The inner try covers the decryption alone, which keeps chart
            // errors from being reworded as cipher errors.
            throw ChartReadError(DescribeUnreadable(input, error));
        }
        // The decrypted string belongs to this function, so it is passed as owned and restored
        // without a second copy.
        if (auto chart = Recognise(decrypted, options, &decrypted)) return chart;
        message = "the decrypted text is neither a version-4 chart nor a legacy chart";
        // The one failure that is not marked for the log: decryption worked, but the result starts
        // like neither format.
        logged = false;
        return std::nullopt;
    } catch (...) {
        message = ExceptionMessage(std::current_exception());
        logged = true;
        return std::nullopt;
    }
}

}  // namespace

std::optional<ChartData> ChartUtility::ReadChart(std::string_view input, const ChartUserOptions& options,
                                                 std::string* failure) {
    std::string message;
    bool logged = false;
    auto chart = ReadChartCore(input, options, message, logged);
    if (chart) return chart;
    // Logs before the message is moved into failure. The caller gets the message in both cases,
    // logged or not, and may pass null if it does not want it.
    if (logged) Engine::Log::Error(std::string(ReadFailedLog) + message);
    if (failure) *failure = std::move(message);
    return std::nullopt;
}

std::optional<ChartData> ChartUtility::ReadChart(std::string_view input, const ChartUserOptions& options,
                                                 std::optional<std::string>& failure) {
    std::string message;
    bool logged = false;
    auto chart = ReadChartCore(input, options, message, logged);
    // This overload writes no log and leaves that to the caller. After an empty result, failure is
    // set only for what the other overload would have logged; text that decrypts to an unknown
    // format leaves it untouched.
    if (!chart && logged) failure = std::move(message);
    return chart;
}

std::string ChartUtility::ConvertChartKeyword(std::string_view text) { return ChartKeyword::Restore(text); }

// Expects text whose symbols are already restored, and throws ChartReadError when a record is
// wrong. The reader exists only for this call, so the text need not be kept afterwards.
ChartData ChartUtility::ReadFormatV4(std::string_view text, const ChartUserOptions& options) {
    return V4Reader(text, options).Read();
}

}  // namespace TOVAMI::Utils
