/*
 * Maps a regular file read-only after checking its type and size, and gives each mapping one
 * owner: moves hand over pointer and length together, and a null pointer means nothing to unmap.
 */
#include "platform/file_mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace QV::Platform {

FileMapping::FileMapping(int fd, uint64_t most)
{
    struct stat info{};
    if (fstat(fd, &info) != 0)
        throw std::runtime_error(std::string("the file cannot be examined: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("not a regular file");
    const auto size = static_cast<uint64_t>(info.st_size);
    // With `most` 100, a file of 100 bytes is mapped and one of 101 throws.
    if (size > most)
        throw std::runtime_error("the file is larger than its decoder takes");
    // mmap rejects a length of zero, so an empty file leaves here with the members still null and
    // 0.
    if (size == 0)
        return;
    void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
        throw std::runtime_error(std::string("the file cannot be mapped: ") + std::strerror(errno));
    m_data = static_cast<uint8_t*>(data);
    m_size = size;
}

FileMapping::FileMapping(FileMapping&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

FileMapping& FileMapping::operator=(FileMapping&& other) noexcept
{
    // Without this test a self-move would unmap the pages, then keep the old pointer to them.
    if (this != &other) {
        if (m_data != nullptr)
            munmap(m_data, static_cast<std::size_t>(m_size));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

FileMapping::~FileMapping()
{
    if (m_data != nullptr)
        munmap(m_data, static_cast<std::size_t>(m_size));
}

} // namespace QV::Platform
