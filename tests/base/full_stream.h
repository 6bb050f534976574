// An output stream that takes nothing: every write fails with nothing written,
// as on a full disk, for tests of what a writer reports then.
#pragma once

#include <string>

#include "base/stream.h"

namespace QV::Test {

class FullStream : public QV::IStreamOut {
public:
    bool Write(const void*, DWORD, DWORD* written) override
    {
        *written = 0;
        return false;
    }
    bool Flush() override { return true; }
    ULONGLONG Seek(int, LONGLONG) override { return 0; }
    ULONGLONG GetSize(ULONGLONG& size) override { return size = 0; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(QV::IStatus*) override { return true; }
};

} // namespace QV::Test
