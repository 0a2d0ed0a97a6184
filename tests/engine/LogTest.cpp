/*
 * Checks which log lines reach a sink and in what form. Log is driven through static calls, so its
 * sinks and minimum level outlive a test unless the test undoes them. The tests attach a
 * ScopedLogCapture or a RotatingFileLogSink, write lines, then compare the captured entries or the
 * files read back from disk.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace TOVAMI::Engine;

TEST(Log, CaptureSeesLinesWhileAttachedOnly) {
    Log::Info("before");
    std::vector<LogEntry> seen;
    {
        ScopedLogCapture capture;
        Log::Info("谱面读取失败\nline 2");
        Log::Warning("w");
        Log::Error("e");
        // Copied into a variable outside the block because the capture ends with it.
        seen = capture.Entries();
        EXPECT_EQ(capture.Errors(), std::vector<std::string>{"e"});
    }
    Log::Info("after");
    const std::vector<LogEntry> expected{
        {LogLevel::Info, "谱面读取失败\nline 2"}, {LogLevel::Warning, "w"}, {LogLevel::Error, "e"}};
    EXPECT_EQ(seen, expected);
}

TEST(Log, MinimumLevelDropsLowerLines) {
    ScopedLogCapture capture;
    Log::SetMinimumLevel(LogLevel::Warning);
    Log::Info("dropped");
    Log::Error("kept");
    // Put back so that later tests in this process still see Info lines.
    Log::SetMinimumLevel(LogLevel::Info);
    EXPECT_EQ(capture.Entries(), (std::vector<LogEntry>{{LogLevel::Error, "kept"}}));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The lines of a log file without their time stamps ("2025-01-31 20:00:00.123 ").
std::vector<std::string> LinesWithoutTime(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) {
        // The stamp is 24 characters: 10 for the date, a space, 12 for the time and a space.
        EXPECT_TRUE(std::regex_match(line.substr(0, 24), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )"))) << line;
        lines.push_back(line.substr(24));
    }
    return lines;
}

TEST(Log, FileSinkKeepsThisRunAndAFewBeforeItOwnerOnly) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("tovami-log-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const auto folder = dir / "state" / "tovami";
    // Five runs of one line each: the newest is the file, three before it are kept.
    for (int run = 1; run <= 5; ++run) {
        // Each new sink moves the older files up by one, so after run 5 the numbered files hold
        // runs 4, 3 and 2, and run 1 is gone.
        auto sink = std::make_shared<RotatingFileLogSink>(folder, "tovami.log", 3);
        ASSERT_TRUE(sink->IsOpen());
        Log::AddSink(sink);
        Log::Warning("run " + std::to_string(run));
        Log::RemoveSink(sink);
    }
    EXPECT_EQ(LinesWithoutTime(folder / "tovami.log"), std::vector<std::string>{"[warning] run 5"});
    EXPECT_EQ(LinesWithoutTime(folder / "tovami.log.1"), std::vector<std::string>{"[warning] run 4"});
    EXPECT_EQ(LinesWithoutTime(folder / "tovami.log.3"), std::vector<std::string>{"[warning] run 2"});
    EXPECT_FALSE(fs::exists(folder / "tovami.log.4"));
    EXPECT_EQ(fs::status(folder / "tovami.log").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Within a run, a file past its size starts the next one; no line is split or lost.
    {
        // With stamp and line end each line is 60 bytes, so 12 lines come to 720 and need several
        // files of about 200.
        auto sink = std::make_shared<RotatingFileLogSink>(folder, "big.log", 2, 200);
        Log::AddSink(sink);
        for (int i = 0; i < 12; ++i) Log::Info("line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + " " + std::string(20, 'x'));
        Log::RemoveSink(sink);
    }
    std::vector<std::string> all;
    // Oldest file first, so the joined lines should ascend.
    for (const char* name : {"big.log.2", "big.log.1", "big.log"})
        for (const std::string& line : LinesWithoutTime(folder / name)) all.push_back(line);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all.back(), "[info] line 11 " + std::string(20, 'x'));
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]) << "in order, none twice";
    fs::remove_all(dir);
}

TEST(Log, SecretsNeverReachASink) {
    ScopedLogCapture capture;
    Log::AddSecret("Kx7Ti6Ee5Lq6Qm6J");
    Log::AddSecret("short");  // too short to be taken: it would blank common words
    // The secret stands once right after quote marks and once before a semicolon; both places must
    // be masked.
    Log::Error("config: last read: '\"Kx7Ti6Ee5Lq6Qm6J' and again Kx7Ti6Ee5Lq6Qm6J; short");
    EXPECT_EQ(capture.Errors(), std::vector<std::string>{"config: last read: '\"[secret]' and again [secret]; short"});
}
