/*
 * Holds a sealed memfd and at most one mapping of it. Create or Adopt supplies the descriptor;
 * Reach checks the range, grows the file if told to and lets MapAtLeast map its whole present
 * length. Remapping a longer file may move the mapping, so pointers from earlier Reach calls end
 * there.
 */
#include "platform/shared_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace QV::Platform {

SharedMemory SharedMemory::Create(const char* name)
{
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        throw std::runtime_error(std::string("no shared memory: ") + std::strerror(errno));
    // The other process can then never cut off what this one has mapped.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        close(fd);
        throw std::runtime_error(std::string("shared memory not sealed: ") + std::strerror(errno));
    }
    return SharedMemory(fd);
}

SharedMemory SharedMemory::Adopt(int fd)
{
    // Fails on a descriptor that supports no seals, so an ordinary disk file is refused as well.
    // On a throw the descriptor stays open and with the caller.
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & F_SEAL_SHRINK) == 0)
        throw std::runtime_error("the shared memory can shrink");
    return SharedMemory(fd);
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_mapped(std::exchange(other.m_mapped, 0))
{
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    // Without this test, moving an object onto itself would unmap and close what it is meant to
    // keep.
    if (this != &other) {
        this->~SharedMemory();
        new (this) SharedMemory(std::move(other));
    }
    return *this;
}

SharedMemory::~SharedMemory()
{
    if (m_data != nullptr)
        munmap(m_data, m_mapped);
    if (m_fd >= 0)
        close(m_fd);
}

bool SharedMemory::MapAtLeast(uint64_t size, uint64_t most)
{
    struct stat info{};
    if (fstat(m_fd, &info) != 0 || info.st_size < 0)
        return false;
    const auto length = static_cast<uint64_t>(info.st_size);
    if (length < size || length > most)
        return false;
    if (length == m_mapped)
        return true;
    void* data = m_data == nullptr ? mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0)
                                   : mremap(m_data, m_mapped, length, MREMAP_MAYMOVE);
    if (data == MAP_FAILED)
        return false;
    m_data = static_cast<uint8_t*>(data);
    m_mapped = length;
    return true;
}

uint8_t* SharedMemory::Reach(uint64_t offset, uint64_t size, bool grow, uint64_t most)
{
    // Written as a subtraction because offset + size could wrap: with most 100 and offset 60, a
    // size up to 40 passes.
    if (offset > most || size > most - offset)
        return nullptr;
    const uint64_t end = offset + size;
    if (end > m_mapped) {
        if (grow) {
            // An end of 1000 grows a shorter file to 1250, or to 1100 when most is 1100.
            struct stat info{};
            if (fstat(m_fd, &info) != 0)
                return nullptr;
            // Grown in steps, so that a sequence of larger pictures remaps rarely.
            if (static_cast<uint64_t>(info.st_size) < end &&
                ftruncate(m_fd, static_cast<off_t>(std::min(most, std::max(end, end + end / 4)))) != 0)
                return nullptr;
        }
        if (!MapAtLeast(end, most))
            return nullptr;
    }
    // Null for an empty range at offset 0 while nothing is mapped yet.
    return end == 0 ? m_data : m_data + offset;
}

} // namespace QV::Platform
