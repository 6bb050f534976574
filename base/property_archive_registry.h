// The settings archive over the settings store: sections are keys, values are
// REG_DWORD (booleans and integers), REG_SZ (strings) and REG_BINARY (blocks).
// Made on a key path under the current user's root, to load (open only) or to save
// (create); no failure raises an exception, every one is a false result.
#pragma once

#include <vector>

#include "base/property_archive.h"
#include "platform/registry.h"

class CPropertyArchiveRegistry : public QV::IPropertyArchive {
public:
    // Readers pass create = false (a missing key means nothing was saved yet),
    // writers true. Test IsOpen before using the archive.
    CPropertyArchiveRegistry(std::wstring_view keyPath, bool create);
    // Closes every key still open, innermost first.
    ~CPropertyArchiveRegistry() override;
    CPropertyArchiveRegistry(const CPropertyArchiveRegistry&) = delete;
    CPropertyArchiveRegistry& operator=(const CPropertyArchiveRegistry&) = delete;

    bool IsOpen() const { return m_open; }
    // What the constructor does, on an archive already made: the key is pushed.
    bool OpenKey(std::wstring_view keyPath);
    bool CreateKey(std::wstring_view keyPath);

    bool WriteBinary(std::wstring_view name, const void* data, DWORD size) override;
    bool WriteString(std::wstring_view name, std::wstring_view text) override;
    bool WriteBool(std::wstring_view name, bool value) override;
    bool WriteLong(std::wstring_view name, LONG value) override;
    bool WriteInt(std::wstring_view name, int value) override;
    bool WriteDword(std::wstring_view name, DWORD value) override;
    // The value's bytes whatever its type; false when it does not fit the buffer.
    bool ReadBinary(std::wstring_view name, void* data, DWORD& size) override;
    // False when the value is missing, has no bytes, or holds more than 4,095
    // UTF-16 units and a terminator; else the text up to its first NUL.
    bool ReadString(std::wstring_view name, std::wstring& text) override;
    bool ReadBool(std::wstring_view name, bool& value) override;
    // The four 32-bit reads take the value's bytes whatever its type; false when it
    // is missing or longer than 4 bytes.
    bool ReadLong(std::wstring_view name, LONG& value) override;
    bool ReadInt(std::wstring_view name, int& value) override;
    bool ReadDword(std::wstring_view name, DWORD& value) override;
    bool StartWriteSection(std::wstring_view name) override;
    bool StartReadSection(std::wstring_view name) override;
    bool EndWriteSection() override;
    bool EndReadSection() override;
    // The store has no text form: false and an empty text.
    bool FromString(std::wstring_view text) override;
    std::wstring ToString() override;

private:
    bool PushKey(QV::Platform::RegistryKey key);
    bool PopKey();
    QV::Platform::RegistryKey* CurrentKey();
    bool ReadFourBytes(std::wstring_view name, void* target);

    // The root key first, then one per open section; the last is current.
    std::vector<QV::Platform::RegistryKey> m_keys;
    bool m_open = false;
};
