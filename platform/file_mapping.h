// A whole file mapped for reading: the FreeImage helper reads the file the
// program hands it by descriptor in place, without a copy through a channel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QV::Platform {

class FileMapping {
public:
    FileMapping() = default;
    // Maps the regular file of the descriptor (which stays the caller's) as it
    // is now; an empty file maps to nothing. Throws std::runtime_error when
    // the descriptor is no regular file, the file is larger than `most` bytes
    // or cannot be mapped.
    FileMapping(int fd, uint64_t most);
    FileMapping(FileMapping&& other) noexcept;
    FileMapping& operator=(FileMapping&& other) noexcept;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    // Null for an empty file. The file shrinking while it is mapped makes a
    // read of the part gone raise SIGBUS: only a process that may end so (the
    // helper) maps files.
    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

} // namespace QV::Platform
