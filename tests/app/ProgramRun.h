/*
 * Runs a program through the shell and hands back its exit code with the text of both output
 * streams. RunProgram quotes each word, waits for the process to end, then reads the two files
 * into an Outcome. Their names are fixed, so a later run in the same folder overwrites them, and
 * runs at the same time need separate folders.
 */
#pragma once
// Runs the tovami program with arguments and collects what it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace TOVAMI::Testing {

struct Outcome {
    int Code = -1;
    std::string Out;
    std::string Err;
    // The last line of standard output.
    std::string LastLine() const {
        // Trailing newlines go first, or the last line would be empty: "a\nb\n" gives "b".
        std::string text = Out;
        while (!text.empty() && text.back() == '\n') text.pop_back();
        const std::size_t start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }
};

inline std::string ShellQuote(const std::string& s) {
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `program` with `arguments`; its output goes through files in `scratch`.
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& scratch) {
    std::string command = ShellQuote(program);
    for (const std::string& a : arguments) command += " " + ShellQuote(a);
    command += " >" + ShellQuote((scratch / "out").string()) + " 2>" + ShellQuote((scratch / "err").string());
    const int status = std::system(command.c_str());
    Outcome run;
    // Stays -1 when the process did not exit by itself, for example when a signal ended it.
    run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAll(scratch / "out");
    run.Err = ReadAll(scratch / "err");
    return run;
}

}  // namespace TOVAMI::Testing
