// An output stream that takes a set number of bytes (none by default), then
// fails every write, as on a full disk, for tests of what a writer reports then.
#pragma once

#include <algorithm>
#include <string>

#include "base/stream.h"

namespace QV::Test {

class FullStream : public QV::IStreamOut {
public:
    explicit FullStream(DWORD room = 0) : m_room(room) {}
    bool Write(const void*, DWORD count, DWORD* written) override
    {
        const DWORD taken = std::min(count, m_room);
        m_room -= taken;
        *written = taken;
        return taken == count;
    }
    bool Flush() override { return true; }
    ULONGLONG Seek(int, LONGLONG) override { return 0; }
    ULONGLONG GetSize(ULONGLONG& size) override { return size = 0; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(QV::IStatus*) override { return true; }

private:
    DWORD m_room;
};

} // namespace QV::Test
