/*
 * Keeps a stack of open registry keys and directs each read or write to the one on top. Opening
 * the archive pushes the root key, starting a section pushes a subkey of the current key, and
 * ending a section pops it. Starts and ends must therefore pair up, and an end belongs only to a
 * start that succeeded. With the stack empty, reads and writes return false.
 */
#include "base/property_archive_registry.h"

#include <bit>
#include <cstring>

#include "platform/text.h"

namespace {

using QV::Platform::RegistryKey;

// A stored value shorter than four bytes is copied to the start of the variable, which holds the
// low-order bytes only in this byte order.
static_assert(std::endian::native == std::endian::little, "values are read straight into the caller's variable");

// What the string read accepts: 4,096 UTF-16 units with the terminator.
constexpr std::size_t kStringBufferBytes = 8192;

} // namespace

CPropertyArchiveRegistry::CPropertyArchiveRegistry(std::wstring_view keyPath, bool create)
{
    if (create)
        CreateKey(keyPath);
    else
        OpenKey(keyPath);
}

CPropertyArchiveRegistry::~CPropertyArchiveRegistry()
{
    while (PopKey()) {
    }
}

bool CPropertyArchiveRegistry::OpenKey(std::wstring_view keyPath)
{
    if (!PushKey(RegistryKey::CurrentUser().OpenSubKey(keyPath)))
        return false;
    m_open = true;
    return true;
}

bool CPropertyArchiveRegistry::CreateKey(std::wstring_view keyPath)
{
    if (!PushKey(RegistryKey::CurrentUser().CreateSubKey(keyPath)))
        return false;
    m_open = true;
    return true;
}

// A key that did not open is not pushed, so after a failed start the enclosing section stays
// current. Ending the failed section would close that enclosing one instead.
bool CPropertyArchiveRegistry::PushKey(RegistryKey key)
{
    if (!key.IsOpen())
        return false;
    m_keys.push_back(std::move(key));
    return true;
}

bool CPropertyArchiveRegistry::PopKey()
{
    if (m_keys.empty())
        return false;
    m_keys.back().Close();
    m_keys.pop_back();
    return true;
}

// The pointer holds only until the next push or pop, since the vector may move or destroy its
// elements.
RegistryKey* CPropertyArchiveRegistry::CurrentKey() { return m_keys.empty() ? nullptr : &m_keys.back(); }

bool CPropertyArchiveRegistry::WriteBinary(std::wstring_view name, const void* data, DWORD size)
{
    RegistryKey* key = CurrentKey();
    // A null pointer is accepted with size 0, which writes an empty block.
    if (!key || (data == nullptr && size != 0))
        return false;
    return key->SetBinary(name, {static_cast<const uint8_t*>(data), size});
}

bool CPropertyArchiveRegistry::WriteString(std::wstring_view name, std::wstring_view text)
{
    RegistryKey* key = CurrentKey();
    // Without a NUL, find returns npos and substr takes the whole text.
    return key && key->SetString(name, text.substr(0, text.find(L'\0')));
}

bool CPropertyArchiveRegistry::WriteBool(std::wstring_view name, bool value) { return WriteDword(name, value ? 1 : 0); }

bool CPropertyArchiveRegistry::WriteLong(std::wstring_view name, LONG value)
{
    // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and ReadLong copies the same
    // four bytes back as -1.
    return WriteDword(name, static_cast<DWORD>(value));
}

bool CPropertyArchiveRegistry::WriteInt(std::wstring_view name, int value)
{
    return WriteDword(name, static_cast<DWORD>(value));
}

bool CPropertyArchiveRegistry::WriteDword(std::wstring_view name, DWORD value)
{
    RegistryKey* key = CurrentKey();
    return key && key->SetDword(name, value);
}

bool CPropertyArchiveRegistry::ReadBinary(std::wstring_view name, void* data, DWORD& size)
{
    RegistryKey* key = CurrentKey();
    if (!key)
        return false;
    auto value = key->QueryValue(name);
    // On failure neither the buffer nor `size` is touched, so the caller does not learn the size
    // needed. An empty value succeeds with `size` 0, even with a null buffer.
    if (!value || value->data.size() > size || (data == nullptr && !value->data.empty()))
        return false;
    if (!value->data.empty())
        std::memcpy(data, value->data.data(), value->data.size());
    size = static_cast<DWORD>(value->data.size());
    return true;
}

bool CPropertyArchiveRegistry::ReadString(std::wstring_view name, std::wstring& text)
{
    RegistryKey* key = CurrentKey();
    if (!key)
        return false;
    auto value = key->QueryValue(name);
    if (!value || value->data.empty() || value->data.size() > kStringBufferBytes)
        return false;
    std::wstring read = QV::Platform::Utf16LEToWide(value->data.data(), value->data.size());
    text = read.substr(0, read.find(L'\0'));
    return true;
}

bool CPropertyArchiveRegistry::ReadFourBytes(std::wstring_view name, void* target)
{
    RegistryKey* key = CurrentKey();
    if (!key)
        return false;
    auto value = key->QueryValue(name);
    if (!value || value->data.size() > 4)
        return false;
    if (!value->data.empty())
        std::memcpy(target, value->data.data(), value->data.size());
    return true;
}

bool CPropertyArchiveRegistry::ReadBool(std::wstring_view name, bool& value)
{
    // Must start at zero, because ReadFourBytes overwrites only as many bytes as were stored: a
    // single byte 1 reads as true, and a value with no bytes as false.
    DWORD stored = 0;
    if (!ReadFourBytes(name, &stored))
        return false;
    value = stored != 0;
    return true;
}

bool CPropertyArchiveRegistry::ReadLong(std::wstring_view name, LONG& value) { return ReadFourBytes(name, &value); }

bool CPropertyArchiveRegistry::ReadInt(std::wstring_view name, int& value) { return ReadFourBytes(name, &value); }

bool CPropertyArchiveRegistry::ReadDword(std::wstring_view name, DWORD& value) { return ReadFourBytes(name, &value); }

bool CPropertyArchiveRegistry::StartWriteSection(std::wstring_view name)
{
    RegistryKey* key = CurrentKey();
    // Writing creates a missing subkey, while StartReadSection only opens one, so loading settings
    // adds no keys to the store.
    return m_open && key && PushKey(key->CreateSubKey(name));
}

bool CPropertyArchiveRegistry::StartReadSection(std::wstring_view name)
{
    RegistryKey* key = CurrentKey();
    return m_open && key && PushKey(key->OpenSubKey(name));
}

bool CPropertyArchiveRegistry::EndWriteSection() { return PopKey(); }

bool CPropertyArchiveRegistry::EndReadSection() { return PopKey(); }

bool CPropertyArchiveRegistry::FromString(std::wstring_view) { return false; }

std::wstring CPropertyArchiveRegistry::ToString() { return {}; }
