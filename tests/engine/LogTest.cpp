#include "engine/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TOVAMI::Engine;

TEST(Log, CaptureSeesLinesWhileAttachedOnly) {
    Log::Info("before");
    std::vector<LogEntry> seen;
    {
        ScopedLogCapture capture;
        Log::Info("谱面读取失败\nline 2");
        Log::Warning("w");
        Log::Error("e");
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
    Log::SetMinimumLevel(LogLevel::Info);
    EXPECT_EQ(capture.Entries(), (std::vector<LogEntry>{{LogLevel::Error, "kept"}}));
}

TEST(Log, FileSinkAppendsLinesAndCreatesFolder) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovami-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const auto path = (dir / "sub" / "tovami.log").string();
    {
        auto sink = std::make_shared<FileLogSink>(path);
        ASSERT_TRUE(sink->IsOpen());
        Log::AddSink(sink);
        Log::Warning("one");
        Log::Info("two");
        Log::RemoveSink(sink);
    }
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "[warning] one\n[info] two\n");
    std::filesystem::remove_all(dir);
}
