// The chart tool, run as a program the way chart authors run it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOVAMI_CHART_EXE
#error "the chart tool's tests need TOVAMI_CHART_EXE"
#endif

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Starts the built tool as a child process through the shell and judges it by its exit code, its
// two output streams and the files it writes. Each test works in a temporary directory that is
// made before it and removed after it. Most tests first run a restored fixture text through the
// encode command and give the stored file to the command under test. Results are compared with
// expected fixtures, with texts written out here, or with the output of another command on the
// same chart.
const fs::path kFixtures = fs::path(TOVAMI_SOURCE_DIR) / "tests/chart/fixtures";

// Reads in binary mode, so NUL bytes, line ends and PNG data arrive unchanged. A file that cannot
// be opened gives an empty string, not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exit keeps −1 when the command did not end normally, a value no real exit code (0 to 255) can
// take.
struct Result {
    int Exit = -1;
    std::string Out, Err;
};

class ChartToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run in parallel processes
        // out of each other's files. Clearing the directory first drops whatever an earlier
        // process with the same id left behind.
        dir_ = fs::temp_directory_path() /
               ("tovami-chart-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Temp(const std::string& name) const { return dir_ / name; }

    // The arguments go to the shell as they are, so callers put paths in single quotes themselves.
    // Every run overwrites the same two capture files, which is why both are read into the result
    // before returning.
    Result Run(const std::string& arguments) const {
        const fs::path out = Temp("stdout"), err = Temp("stderr");
        const std::string command = "'" + std::string(TOVAMI_CHART_EXE) + "' " + arguments + " >'" + out.string() +
                                    "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        Result result;
        // std::system returns a wait status, not the exit code: on Linux an exit code of 1 comes
        // back as 256. The macros unpack it.
        result.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.Out = ReadText(out);
        result.Err = ReadText(err);
        return result;
    }

    // Writes the stored form of a restored fixture and returns its path.
    fs::path Encode(const fs::path& restored, const std::string& name) const {
        const fs::path stored = Temp(name);
        const Result r = Run("encode '" + restored.string() + "' '" + stored.string() + "'");
        // A fatal ASSERT only compiles in a function returning void, so a failed encode is
        // recorded here and the test goes on with the path.
        EXPECT_EQ(r.Exit, 0) << r.Err;
        return stored;
    }

private:
    fs::path dir_;
};

// Starts with a space so that it can be appended straight after a quoted path. Both values are
// zero, unlike the settings of the legacy comparison below.
constexpr const char* kPlainSettings = " --chart-offset 0 --dsp-buffer 0";

}  // namespace

TEST_F(ChartToolTest, EncodedFixtureDumpsAsExpected) {
    const fs::path stored = Encode(kFixtures / "tool/basic.txt", "basic.tov");
    // The stored form opens with "#_", where the restored text it came from opens with "#4".
    EXPECT_TRUE(ReadText(stored).starts_with("#_\n"));
    const Result dump = Run("dump '" + stored.string() + "'" + kPlainSettings);
    // Must be fatal: parsing the output of a failed run as JSON would throw and hide the tool's
    // own message.
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    // Comparing parsed values lets whitespace and the order of keys differ between the tool's
    // output and the fixture.
    EXPECT_EQ(json::parse(dump.Out), json::parse(ReadText(kFixtures / "tool/basic.dump.json")));

    // Decoding gives the restored text back.
    const Result decode = Run("decode '" + stored.string() + "' -");
    ASSERT_EQ(decode.Exit, 0) << decode.Err;
    // Compared as raw text, so encoding followed by decoding has to keep every byte, line ends
    // included.
    EXPECT_EQ(decode.Out, ReadText(kFixtures / "tool/basic.txt"));
}

TEST_F(ChartToolTest, SampleShowsValuesDistancesAndHeightsAtATime) {
    const fs::path stored = Encode(kFixtures / "tool/basic.txt", "basic.tov");
    const Result sample = Run("sample '" + stored.string() + "' --time 1" + kPlainSettings);
    ASSERT_EQ(sample.Exit, 0) << sample.Err;
    EXPECT_EQ(json::parse(sample.Out), json::parse(ReadText(kFixtures / "tool/basic.sample.json")));
}

TEST_F(ChartToolTest, ConvertedLegacyChartReadsLikeTheLegacyChart) {
    const fs::path legacy = kFixtures / "legacy/basic.txt";
    const fs::path restored = Temp("converted.txt");
    const Result convert = Run("convert '" + legacy.string() + "' '" + restored.string() + "'");
    ASSERT_EQ(convert.Exit, 0) << convert.Err;
    EXPECT_EQ(convert.Err, "");  // nothing lost on the way
    EXPECT_TRUE(ReadText(restored).starts_with("#4\n"));
    const fs::path stored = Encode(restored, "converted.tov");

    // Settings that touch every conversion: offsets, the audio buffer and the note speed.
    const std::string settings = " --chart-offset 0.05 --dsp-buffer 1024 --note-speed 1.25";
    // The legacy file is dumped as it is, while the converted one went through encode first; both
    // get the same settings, so a difference can only come from the conversion.
    const Result before = Run("dump '" + legacy.string() + "'" + settings);
    const Result after = Run("dump '" + stored.string() + "'" + settings);
    ASSERT_EQ(before.Exit, 0) << before.Err;
    ASSERT_EQ(after.Exit, 0) << after.Err;
    json a = json::parse(before.Out), b = json::parse(after.Out);
    // The version is the one field allowed to differ. It is checked on each side and then erased,
    // so that the comparison of the two whole objects covers everything else.
    EXPECT_EQ(a["Version"], 3);
    EXPECT_EQ(b["Version"], 4);
    a.erase("Version");
    b.erase("Version");
    EXPECT_EQ(a, b);
}

TEST_F(ChartToolTest, CheckPrintsTheSummaryOrWhyTheChartFails) {
    const fs::path stored = Encode(kFixtures / "v4/every_record.txt", "every.tov");
    const Result ok = Run("check '" + stored.string() + "'");
    ASSERT_EQ(ok.Exit, 0) << ok.Err;
    EXPECT_EQ(ok.Out,
              "Chart Version : 4\nTotal Tracks : 2\nTotal Notes(with fake) : 4\nTotal Notes(only real) : 3\n"
              "Total Notes(only real in chart) : 3\nTotal Notes(only fake) : 1\n");

    // The same chart encrypted reads the same.
    const fs::path encrypted = Temp("every.enc");
    ASSERT_EQ(Run("encrypt '" + stored.string() + "' '" + encrypted.string() + "'").Exit, 0);
    // Makes sure that the next check really reads other bytes. That check gets no option saying
    // the file is encrypted, yet must print the same summary.
    EXPECT_NE(ReadText(encrypted), ReadText(stored));
    EXPECT_EQ(Run("check '" + encrypted.string() + "'").Out, ok.Out);
    const Result decrypted = Run("decrypt '" + encrypted.string() + "' -");
    EXPECT_EQ(decrypted.Out, ReadText(stored));

    // A failure fixture without its "~ expect:" line (its brackets have no stored form).
    std::string text = ReadText(kFixtures / "v4/fail/field_missing.txt");
    // Erases from the marker through the end of its line. With the marker at 20 and the newline at
    // 45 the count is 45 + 1 − 20 = 26. The marker has to exist, since erasing at npos throws; if
    // the line had no newline, the count would wrap to a huge number and the erase would run to
    // the end of the text.
    text.erase(text.find("~ expect:"), text.find('\n', text.find("~ expect:")) + 1 - text.find("~ expect:"));
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(Temp("broken.txt")) << text;
    // Encoding succeeds although a field is missing; the record is only refused when check reads
    // the chart.
    const fs::path broken = Encode(Temp("broken.txt"), "broken.tov");
    const Result failed = Run("check '" + broken.string() + "'");
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Out, "");
    EXPECT_NE(failed.Err.find("谱面读取失败\nline 9: expected 13 fields, found 12 (note record)"), std::string::npos)
        << failed.Err;

    // A restored text is not what the game reads; the tool says what to do.
    const Result restored = Run("check '" + (kFixtures / "v4/every_record.txt").string() + "'");
    EXPECT_EQ(restored.Exit, 1);
    EXPECT_NE(restored.Err.find("encode"), std::string::npos) << restored.Err;
}

TEST_F(ChartToolTest, StatsSumUpTheRealNotesAndDrawTheirDensity) {
    // Two tempos and an offset of 120 ms; one of the double flick's notes is fake.
    const fs::path stored = Encode(kFixtures / "v4/every_record.txt", "every.tov");
    const fs::path picture = Temp("density.png");
    const Result r = Run("stats '" + stored.string() + "' --png '" + picture.string() + "'" + kPlainSettings);
    ASSERT_EQ(r.Exit, 0) << r.Err;
    // The figures hang together: 3.88 − 0.13 = 3.75 s of play, 3 notes / 3.75 s = 0.80 a second,
    // and 2 of 3 notes on track 0 are 67%. The counts by kind add up to 3, so the fake note is in
    // none of them.
    EXPECT_EQ(r.Out,
              "Notes : 3 real, 1 fake\n"
              "Play time : 3.75 s (first hit at 0.13 s, last note ends at 3.88 s)\n"
              "Notes per second : 0.80 overall, 2 at the densest second (from 0.13 s)\n"
              "Click : 1\nDrag : 0\nDFlick : 1\nHold : 1\nFlick : 0\n"
              "Longest hold : 0.50 s (track 0 at 0.38 s)\n"
              "Busiest track : 0 (2 notes, 67%)\n");
    // A picture eight pixels a second wide, with a margin, as long as the chart's four seconds.
    const std::string png = ReadText(picture);
    // A PNG starts with an 8-byte signature, then the header chunk's length and type (8 bytes),
    // then width and height (4 each). 24 bytes are therefore enough for all the reads below.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // PNG numbers are big-endian. The casts keep bytes of 0x80 and above from turning negative
    // where char is signed. The height's bytes 00 00 01 20 give 256 + 32 = 288.
    const auto be32 = [&](std::size_t at) {
        return static_cast<unsigned char>(png[at]) << 24 | static_cast<unsigned char>(png[at + 1]) << 16 |
               static_cast<unsigned char>(png[at + 2]) << 8 | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 4 * 8 + 32);
    EXPECT_EQ(be32(20), 288);

    EXPECT_EQ(Run("stats '" + stored.string() + "' --time 1").Exit, 1);  // --time belongs to sample
    EXPECT_NE(Run("check '" + stored.string() + "' --png x.png").Err.find("no option --png"), std::string::npos);
}

TEST_F(ChartToolTest, CheckFailsAChartTheGameWouldScoreWronglyOrNotPlay) {
    std::string text = ReadText(kFixtures / "tool/basic.txt");  // declares its 2 real notes
    // Guards the cut below: these first seven characters plus the one-digit count are the 8
    // characters that substr(8) skips.
    ASSERT_TRUE(text.starts_with("#4\n@,? 2\n"));
    const struct {
        const char* declared;
        int exit;
        std::string says;
    } cases[] = {
        {"2", 0, ""},
        {"3", 1, "tovami-chart: the chart declares 3 notes (its note count record), but holds 2 real notes\n"},
        {"0", 1, "the chart declares 0 notes (its note count record), but holds 2 real notes; the chart declares 0 "
                 "notes (its note count record), so no score can be counted for its 2 real notes\n"},
        {"-52", 1, "line 2: the chart note count record declares a negative count (-52)"},
        {"2147483647", 1, "line 2: the chart note count record declares 2147483647 notes, more than the"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declared);
        // Puts the case's count in place of the 2 and keeps the rest from the newline on, so "-52"
        // yields "#4", then "@,? -52", then the unchanged chart.
        std::ofstream(Temp("declared.txt"), std::ios::binary) << "#4\n@,? " << c.declared << text.substr(8);
        const Result r = Run("check '" + Encode(Temp("declared.txt"), "declared.tov").string() + "'");
        EXPECT_EQ(r.Exit, c.exit);
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
        // Finding a fragment would not notice extra messages, so the good chart must also leave
        // standard error empty.
        if (c.exit == 0) {
            EXPECT_EQ(r.Err, "");
        }
    }
}

TEST_F(ChartToolTest, AFileThatIsNoChartIsNamedForWhatItIs) {
    // The two inputs with NUL bytes pass their length (6 and 10), because a string built from a
    // bare literal would end at the first NUL.
    const struct {
        const char* what;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"empty", "", "the text is empty; a chart starts with \"#_\""},
        {"UTF-16", std::string("\xFF\xFE#\0_\0", 6), "the text is UTF-16 (it starts with a UTF-16 byte-order mark)"},
        {"plain text", "my song notes\n", "the text starts with \"my song notes\", which is not a chart"},
        {"a NUL in a field", std::string("#_\n:? a\0b\n", 10), "is not an integer: \"a\\x00b\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(Temp("file.tovf"), std::ios::binary) << c.bytes;
        const Result r = Run("check '" + Temp("file.tovf").string() + "'");
        EXPECT_EQ(r.Exit, 1);
        // The Base64 complaint must not appear at all, not even next to the right message.
        EXPECT_EQ(r.Err.find("not valid Base64"), std::string::npos) << r.Err;
        EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
    }
}

TEST_F(ChartToolTest, MistakesGoToStandardErrorWithExitCodeOne) {
    const std::string fixture = "'" + (kFixtures / "tool/basic.txt").string() + "'";
    {
        std::ofstream(Temp("paren.txt")) << "#4\n~ (a comment)\n";
    }
    struct Case {
        std::string arguments;
        std::string expectedInError;
    };
    // Each case is one command line and a fragment that its error must contain. An option that
    // belongs to another command is an error too, and the missing file is a name that nothing in
    // this test creates.
    const Case cases[] = {
        {"", "no command"},
        {"frobnicate x", "unknown command"},
        {"dump", "takes IN"},
        {"encode " + fixture, "takes IN and OUT"},
        {"sample " + fixture, "--time"},
        {"dump " + fixture + " --note-speed fast", "expects a number"},
        {"encode " + fixture + " x --note-speed 1", "no option --note-speed"},
        {"encode '" + Temp("paren.txt").string() + "' -", "line 2"},
        {"decode " + fixture + " -", "not a stored"},
        {"convert " + fixture + " -", "not a legacy chart"},
        {"check '" + Temp("missing").string() + "'", "cannot read"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.arguments);
        EXPECT_EQ(r.Exit, 1) << c.arguments;
        EXPECT_NE(r.Err.find(c.expectedInError), std::string::npos) << c.arguments << "\n" << r.Err;
    }
    // Help that was asked for is no mistake: it goes to standard output and exits with 0.
    for (const std::string help : {"--help", "dump --help", "sample --help", "stats --help"}) {
        const Result r = Run(help);
        EXPECT_EQ(r.Exit, 0) << help;
        EXPECT_TRUE(r.Out.starts_with("usage: tovami-chart")) << help;
    }
}
