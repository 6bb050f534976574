// A read-only stream over a file named by path, for callers that only decode
// (thumbnails of files handed in by path). Opening never throws: when the file
// cannot be opened every read fails.
#pragma once

#include <string>

#include "base/file.h"

namespace QV {

class CShellSource : public IStreamIn {
public:
    explicit CShellSource(const std::wstring& path);
    ~CShellSource() override;

    // As CFile.
    bool Read(void* buffer, DWORD count, DWORD* read) override;
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override;
    void GetFileName(std::wstring& name) override;
    bool Abort() override;
    bool Close(IStatus* status) override;

private:
    std::wstring m_path;
    CFile m_file;
};

} // namespace QV
