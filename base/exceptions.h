// The program's exception types: undecodable data, start-up failures and
// database failures. Texts are UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace QV {

// Bad or undecodable data in a file or stream. The shown text is always
// "Invalid File"; the detail (the file, the library's message) is for the log
// and the bug report.
class invalid_file : public std::runtime_error {
public:
    invalid_file() : std::runtime_error("Invalid File") {}
    explicit invalid_file(std::string detail) : std::runtime_error("Invalid File"), m_detail(std::move(detail)) {}

    const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};

} // namespace QV

// A process-wide service could not be started; the entry function reports it.
class startup_exception : public std::runtime_error {
public:
    explicit startup_exception(const std::string& what) : std::runtime_error(what) {}
};

// A failure of the thumbnail cache database, carrying SQLite's error text.
class database_exception : public std::runtime_error {
public:
    explicit database_exception(const std::string& what) : std::runtime_error(what) {}
};
