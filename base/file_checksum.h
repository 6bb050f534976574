// A checksum of a file's bytes, to tell whether a file still holds what it
// held when its size and write time say nothing (a program that writes it and
// puts its time back): CRC-32, which catches every change of a few bytes and
// all but one in four thousand million others, read about as fast as the disk
// gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace QV {

class CFile;

// The CRC-32 of the regular file at `path` (links followed), read whole;
// nothing when it cannot be opened or read to its end, or is no regular file.
std::optional<uint32_t> FileContentChecksum(const std::wstring& path);
// The same of a file open for reading, from where it stands to its end.
// `giveUp`, asked before every piece, ends the read early with nothing.
std::optional<uint32_t> FileContentChecksum(CFile& file, const std::function<bool()>& giveUp);

} // namespace QV
