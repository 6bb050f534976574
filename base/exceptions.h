// The program's exception types: undecodable data, start-up failures and
// database failures. Texts are UTF-8.
#pragma once

#include <stdexcept>
#include <string>

namespace QV {

// Bad or undecodable data in a file or stream.
class invalid_file : public std::runtime_error {
public:
    invalid_file() : std::runtime_error("Invalid File") {}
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
