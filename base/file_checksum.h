// A checksum of a file's bytes, to tell whether a file still holds what it
// held when its size and write time say nothing (a program that writes it and
// puts its time back): CRC-32, which catches every change of a few bytes and
// all but one in four thousand million others, read about as fast as the disk
// gives it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace QV {

// The CRC-32 of the regular file at `path` (links followed), read whole;
// nothing when it cannot be opened or read to its end, or is no regular file.
std::optional<uint32_t> FileContentChecksum(const std::wstring& path);

} // namespace QV
