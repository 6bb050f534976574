// Memory shared by the program and a helper process: an anonymous memory file
// (memfd) that may grow but never shrink (sealed), mapped by both. Pictures
// cross through it instead of through a socket. Used by the formats library's
// FreeImage helper on both of its sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace QV::Platform {

class SharedMemory {
public:
    // A new, empty memory file; throws std::runtime_error when none can be made.
    static SharedMemory Create(const char* name);
    // Takes over a descriptor of a memory file made by Create (by the other
    // process); throws std::runtime_error when it is not one that cannot shrink.
    static SharedMemory Adopt(int fd);

    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    int Fd() const { return m_fd; }
    // The bytes [offset, offset + size), mapped for reading and writing. With
    // `grow` the file grows to hold them; without, null when the file (as the
    // other process left it) does not hold them or is larger than `most`.
    uint8_t* Reach(uint64_t offset, uint64_t size, bool grow, uint64_t most);

private:
    explicit SharedMemory(int fd) : m_fd(fd) {}
    bool MapAtLeast(uint64_t size, uint64_t most);

    int m_fd = -1;
    uint8_t* m_data = nullptr;
    uint64_t m_mapped = 0;
};

} // namespace QV::Platform
