// What the file handles share with the copy into a file and its recovery
// (kept_content.cpp): descriptors, room and content copies, by POSIX
// descriptor. Not for use outside the platform layer.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include "platform/file_handle.h"

namespace QV::Platform::Detail {

// Closes the descriptor it holds when it goes.
struct PathDescriptor {
    explicit PathDescriptor(int descriptor) : fd(descriptor) {}
    PathDescriptor(const PathDescriptor&) = delete;
    PathDescriptor& operator=(const PathDescriptor&) = delete;
    ~PathDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Reserves room for `size` bytes from the start of a file of `oldSize` bytes:
// 0, or the error number of why not.
int ReserveRoom(int fd, off_t oldSize, off_t size);
// Copies what is left of `from` from its position into `to` at its position.
bool CopyContent(FileHandle from, FileHandle to);

} // namespace QV::Platform::Detail
