/*
 * Passes log messages to a list of sinks held in one process-wide state. Log::Write drops messages
 * below the minimum level, masks registered secrets and calls the sinks in the order they were
 * added. The sinks here write to stderr, to numbered files or to memory. The mutex is held while
 * the sinks run, so a sink's Write must not log or change the sink list, or it would deadlock.
 */
#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace TOVAMI::Engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    std::vector<std::string> secrets;  // guarded by mutex
    // Atomic so that Log::Write can reject a message without taking the mutex.
    std::atomic<int> minimum{static_cast<int>(LogLevel::Info)};
};

LogState& State() {
    static LogState state;
    return state;
}

void WriteLine(std::FILE* file, LogLevel level, std::string_view text) {
    // A string_view need not end in a zero, so each length is passed as the precision.
    std::fprintf(file, "[%.*s] %.*s\n", static_cast<int>(ToString(level).size()), ToString(level).data(),
                 static_cast<int>(text.size()), text.data());
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& state = State();
    // Relies on the enumerators of LogLevel rising with severity.
    if (static_cast<int>(level) < state.minimum.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(state.mutex);
    std::string masked;
    for (const std::string& secret : state.secrets) {
        if (text.find(secret) == std::string_view::npos) continue;
        if (masked.empty()) masked = text;
        for (std::size_t at = masked.find(secret); at != std::string::npos; at = masked.find(secret, at))
            masked.replace(at, secret.size(), "[secret]");
        // Replacing can move the buffer, so the view is taken again for the next secret and for
        // the sinks.
        text = masked;
    }
    for (const auto& sink : state.sinks) sink->Write(level, text);
}

void Log::AddSecret(std::string_view secret) {
    // Short texts would mask ordinary words, and an empty one would match at every position and
    // keep the masking loop running.
    if (secret.size() < 8) return;
    std::lock_guard lock(State().mutex);
    auto& secrets = State().secrets;
    if (std::find(secrets.begin(), secrets.end(), secret) == secrets.end()) secrets.emplace_back(secret);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    std::lock_guard lock(State().mutex);
    State().sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(State().mutex);
    auto& sinks = State().sinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::RemoveAllSinks() {
    std::lock_guard lock(State().mutex);
    State().sinks.clear();
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum.store(static_cast<int>(level)); }

void StderrLogSink::Write(LogLevel level, std::string_view text) { WriteLine(stderr, level, text); }

RotatingFileLogSink::RotatingFileLogSink(std::filesystem::path folder, std::string name, int keep,
                                         std::size_t maxBytes)
    : folder_(std::move(folder)), name_(std::move(name)), keep_(std::max(keep, 0)), maxBytes_(maxBytes) {
    std::error_code ec;
    // An error is ignored here; the open in Rotate then fails and the sink stays silent.
    std::filesystem::create_directories(folder_, ec);
    Rotate();
}

RotatingFileLogSink::~RotatingFileLogSink() {
    if (file_) std::fclose(file_);
}

void RotatingFileLogSink::Rotate() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    const auto numbered = [&](int n) {
        return n == 0 ? FilePath() : folder_ / (name_ + "." + std::to_string(n));
    };
    std::error_code ec;
    std::filesystem::remove(numbered(keep_), ec);
    // Goes from the oldest down so that nothing is overwritten before it has moved. With keep_ 2,
    // ".2" is removed, ".1" becomes ".2" and the current file becomes ".1". Missing files are
    // normal, so errors are ignored.
    for (int n = keep_; n > 0; --n) std::filesystem::rename(numbered(n - 1), numbered(n), ec);
    const int fd = ::open(FilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        file_ = ::fdopen(fd, "a");
        // Without a stream nothing else owns the descriptor. file_ stays null and Write does
        // nothing.
        if (!file_) ::close(fd);
    }
    written_ = 0;
}

void RotatingFileLogSink::Write(LogLevel level, std::string_view text) {
    if (!file_) return;
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    ::localtime_r(&seconds, &parts);
    char stamp[40];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &parts);
    const int count = std::fprintf(file_, "%.*s.%03d ", static_cast<int>(length), stamp, static_cast<int>(millis));
    WriteLine(file_, level, text);
    std::fflush(file_);
    // The 4 covers the two brackets, the space and the newline from WriteLine. An "info" line with
    // 10 characters of text counts 24 + 10 + 4 + 4 = 42 bytes.
    written_ += static_cast<std::size_t>(std::max(count, 0)) + text.size() + ToString(level).size() + 4;
    // Checked after writing, so a file can pass the limit by its last line, but no line is split.
    if (written_ > maxBytes_) Rotate();
}

void CaptureLogSink::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(text)});
}

std::vector<LogEntry> CaptureLogSink::Entries() const {
    std::lock_guard lock(mutex_);
    // The copy is made while the lock is held, so callers can read it while logging goes on.
    return entries_;
}

std::vector<std::string> CaptureLogSink::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& e : entries_)
        if (e.Level == level) texts.push_back(e.Text);
    return texts;
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::string ExceptionMessage(const std::exception_ptr& error) {
    try {
        // `error` must not be null, since rethrowing a null pointer is undefined. Rethrowing is
        // how the exception's type becomes visible to the handlers.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) { Log::AddSink(sink_); }

// Compared by pointer, so only this capture's sink is removed and nested captures keep theirs.
ScopedLogCapture::~ScopedLogCapture() { Log::RemoveSink(sink_); }

}  // namespace TOVAMI::Engine
