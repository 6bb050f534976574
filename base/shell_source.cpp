/*
 * Adapts a CFile, opened from a path at construction, to the input stream interface by forwarding
 * calls.
 */
#include "base/shell_source.h"

namespace QV {

CShellSource::CShellSource(const std::wstring& path) : m_path(path) { m_file.OpenRead(path); }

// A derived override is out of reach here, so the call names its class; problems closing go
// unreported.
CShellSource::~CShellSource() { CShellSource::Close(&g_NullStatus); }

bool CShellSource::Read(void* buffer, DWORD count, DWORD* read) { return m_file.Read(buffer, count, read); }

ULONGLONG CShellSource::Seek(int origin, LONGLONG distance) { return m_file.Seek(origin, distance); }

ULONGLONG CShellSource::GetSize(ULONGLONG& size) { return m_file.GetSize(size); }

// Answers from the stored path, even when opening failed.
void CShellSource::GetFileName(std::wstring& name) { name = m_path; }

bool CShellSource::Abort() { return m_file.Abort(); }

bool CShellSource::Close(IStatus* status) { return m_file.Close(status); }

} // namespace QV
