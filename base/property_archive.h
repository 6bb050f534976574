// The settings archive: named, nested sections of named values (binary blocks,
// strings, booleans, 32-bit integers). Every object that keeps options between runs
// reads and writes them through it; CPropertyArchiveRegistry keeps them in the
// settings store, other archives elsewhere (a URL query, image metadata).
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace QV {

// Every operation answers whether it succeeded. A read that fails leaves its out
// value as the caller set it, so callers put the default there first and then read.
class IPropertyArchive {
public:
    virtual bool WriteBinary(std::wstring_view name, const void* data, DWORD size) = 0;
    // The text up to its first NUL.
    virtual bool WriteString(std::wstring_view name, std::wstring_view text) = 0;
    virtual bool WriteBool(std::wstring_view name, bool value) = 0;
    virtual bool WriteLong(std::wstring_view name, LONG value) = 0;
    virtual bool WriteInt(std::wstring_view name, int value) = 0;
    virtual bool WriteDword(std::wstring_view name, DWORD value) = 0;
    // `size` is the buffer's size in, the bytes read out.
    virtual bool ReadBinary(std::wstring_view name, void* data, DWORD& size) = 0;
    virtual bool ReadString(std::wstring_view name, std::wstring& text) = 0;
    virtual bool ReadBool(std::wstring_view name, bool& value) = 0;
    virtual bool ReadLong(std::wstring_view name, LONG& value) = 0;
    virtual bool ReadInt(std::wstring_view name, int& value) = 0;
    virtual bool ReadDword(std::wstring_view name, DWORD& value) = 0;
    // Sections nest: values written between a start and its end belong to that section.
    virtual bool StartWriteSection(std::wstring_view name) = 0;
    virtual bool StartReadSection(std::wstring_view name) = 0;
    virtual bool EndWriteSection() = 0;
    virtual bool EndReadSection() = 0;
    // Replaces the content with a serialised form, for archives that have one.
    virtual bool FromString(std::wstring_view text) = 0;
    virtual std::wstring ToString() = 0;
    virtual ~IPropertyArchive() = default;
};

// An object that loads and saves its options in the archive's current section; the
// caller starts and ends the section around the call.
class ISerialize {
public:
    virtual void ReadSettings(IPropertyArchive* archive) = 0;
    virtual void WriteSettings(IPropertyArchive* archive) = 0;

protected:
    ~ISerialize() = default;
};

} // namespace QV
