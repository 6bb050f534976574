// The X clipboard belongs to the display, and the window test programs share
// one display when they run in parallel: a test that puts something on the
// clipboard and reads it back would see another program's data, or wait for an
// owner that is busy elsewhere. Such a test holds this lock, a file lock per
// display, for as long as it uses the clipboard.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace QV::Test {

class SharedClipboardLock {
public:
    SharedClipboardLock()
    {
        const char* display = std::getenv("DISPLAY");
        const std::string path = "/tmp/quorvandale-test-clipboard" + std::string(display != nullptr ? display : "") + ".lock";
        m_file = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_file < 0)
            throw std::runtime_error("cannot open the clipboard lock " + path);
        // Waits while another test program uses the clipboard.
        while (::flock(m_file, LOCK_EX) != 0)
            ;
    }
    ~SharedClipboardLock() { ::close(m_file); }
    SharedClipboardLock(const SharedClipboardLock&) = delete;
    SharedClipboardLock& operator=(const SharedClipboardLock&) = delete;

private:
    int m_file = -1;
};

} // namespace QV::Test
