// The settings archive that travels in the query of an address of the
// program's URL scheme: objects that keep their options in an archive (the
// gallery settings above all) write themselves into it, it becomes the query
// text, and the page generator that serves the address parses the text back
// and reads the options from it. Names and values are escaped and unescaped
// with QV::PathToUrl and QV::UrlToPath, so every name and value round-trips.
// It has no sections and holds no binary values.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "base/property_archive.h"
#include "base/tag_set.h"

class CURLProperties : public QV::IPropertyArchive {
public:
    // Not supported: false.
    bool WriteBinary(std::wstring_view name, const void* data, DWORD size) override;
    // Sets the entry, replacing one of the same name; always true.
    bool WriteString(std::wstring_view name, std::wstring_view text) override;
    // "True" or "False".
    bool WriteBool(std::wstring_view name, bool value) override;
    // Signed decimal text.
    bool WriteLong(std::wstring_view name, LONG value) override;
    bool WriteInt(std::wstring_view name, int value) override;
    // Unsigned decimal text.
    bool WriteDword(std::wstring_view name, DWORD value) override;

    // Not supported: false.
    bool ReadBinary(std::wstring_view name, void* data, DWORD& size) override;
    // Each is false, with its out value untouched, when the name is absent.
    bool ReadString(std::wstring_view name, std::wstring& text) override;
    // True exactly when the text is "True" in any case.
    bool ReadBool(std::wstring_view name, bool& value) override;
    // The text's leading decimal number as the C library's _wtol, _wtoi and
    // wcstoul read it: leading blanks and a sign accepted, 0 when there is no
    // digit, the type's limit when the number is too large for it.
    bool ReadLong(std::wstring_view name, LONG& value) override;
    bool ReadInt(std::wstring_view name, int& value) override;
    bool ReadDword(std::wstring_view name, DWORD& value) override;

    // No sections: false.
    bool StartWriteSection(std::wstring_view name) override;
    bool StartReadSection(std::wstring_view name) override;
    bool EndWriteSection() override;
    bool EndReadSection() override;

    // Parses "name=value&name=value..." into the map: a value runs to the next
    // '&' and may hold '='; a name without '=' has an empty value; entries of
    // an empty name are kept ("&&" gives one). Entries already held stay unless
    // the text sets them again. Always true.
    bool FromString(std::wstring_view text) override;
    // The entries in name order (UTF-16 code units, so upper case before lower
    // case) as "name=value" joined by '&'; empty for no entries.
    std::wstring ToString() override;

private:
    // The value's number as `convert` reads it; false, the value untouched, when absent.
    template <class T, class Convert>
    bool ReadNumber(std::wstring_view name, T& value, Convert convert);

    std::map<std::wstring, std::wstring, QV::Utf16Less> m_values;
};
