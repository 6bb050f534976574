// What another program prints, for tests that judge the files the program
// writes with other programs' readers.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

namespace QV::Test {

// The standard output and error of the shell command, without its last line
// feeds; nothing when the shell cannot run it or the program is not installed.
inline std::optional<std::string> ToolOutput(const std::string& command)
{
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string output;
    char buffer[1024];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    if (WEXITSTATUS(::pclose(pipe)) == 127)
        return std::nullopt;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Whether the shell finds the program (which is asked for its version).
inline bool ToolInstalled(const std::string& program) { return ToolOutput(program + " --version").has_value(); }

// The value of a "key: value" line of such an output (pdfinfo's, for one),
// blanks before it dropped; empty when no line has the key.
inline std::string ToolOutputField(const std::string& output, const std::string& key)
{
    const std::size_t at = output.find(key + ":");
    if (at == std::string::npos)
        return {};
    const std::size_t start = output.find_first_not_of(' ', at + key.size() + 1);
    if (start == std::string::npos)
        return {};
    return output.substr(start, output.find('\n', start) - start);
}

} // namespace QV::Test
