#pragma once
// Log facade: every log line of the game goes through here, so sinks (stderr, a file, a test
// capture) can be attached and detached at run time.

#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace TOVAMI::Engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

// Receives every line logged while attached. Called with the log's lock held, from any thread
// that logs; implementations must not log themselves.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    static void RemoveAllSinks();

    // Lines below this level are dropped before they reach any sink.
    static void SetMinimumLevel(LogLevel level);

    // Every later line reaches the sinks with `secret` written as "[secret]": the cipher key,
    // tokens. A text shorter than 8 characters is not taken (it would blank common words).
    static void AddSecret(std::string_view secret);
};

// Writes "[level] text" lines to stderr.
class StderrLogSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
};

// Appends "<local time> [level] text" lines to "<folder>/<name>", flushed per line so a crash
// loses nothing; owner-only (0600). At opening, and whenever the file grows past `maxBytes`, the
// file becomes "<name>.1" (".1" becomes ".2" and so on, the oldest of `keep` dropped): the log of
// this run and those of the runs before it are kept, a few files in all.
class RotatingFileLogSink final : public LogSink {
public:
    static constexpr std::size_t DefaultMaxBytes = 4 * 1024 * 1024;

    // Creates the folder when missing. IsOpen() is false when the file cannot be opened.
    RotatingFileLogSink(std::filesystem::path folder, std::string name, int keep = 3,
                        std::size_t maxBytes = DefaultMaxBytes);
    ~RotatingFileLogSink() override;
    RotatingFileLogSink(const RotatingFileLogSink&) = delete;
    RotatingFileLogSink& operator=(const RotatingFileLogSink&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    std::filesystem::path FilePath() const { return folder_ / name_; }
    void Write(LogLevel level, std::string_view text) override;

private:
    void Rotate();

    std::filesystem::path folder_;
    std::string name_;
    int keep_;
    std::size_t maxBytes_;
    std::size_t written_ = 0;
    std::FILE* file_ = nullptr;
};

struct LogEntry {
    LogLevel Level;
    std::string Text;
    bool operator==(const LogEntry&) const = default;
};

// Keeps every line in memory; tests read them back.
class CaptureLogSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Texts(LogLevel level) const;  // texts of one level, in order
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

// The message of a caught exception of any type, for log lines ("unknown error" for non-standard ones).
std::string ExceptionMessage(const std::exception_ptr& error);

// Attaches a capture sink for the lifetime of the object.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    std::vector<LogEntry> Entries() const { return sink_->Entries(); }
    std::vector<std::string> Infos() const { return sink_->Texts(LogLevel::Info); }
    std::vector<std::string> Warnings() const { return sink_->Texts(LogLevel::Warning); }
    std::vector<std::string> Errors() const { return sink_->Texts(LogLevel::Error); }
    void Clear() { sink_->Clear(); }

private:
    std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace TOVAMI::Engine
