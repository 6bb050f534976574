// The parsed form of an image's XMP entry (kind 6): simple properties,
// localised text and arrays edited as one text, and the packet serialised back
// into a new entry. CPropertyServerIPTC holds one; the description sheet makes
// its own. The XMP Toolkit must have been started (Application::Startup).
// Objects of one thread; texts are UTF-8 inside the packet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/meta_data.h"
#include "platform/xmp_toolkit.h"

namespace QV {

// Array items joined into one editable text and split again. Joining puts the
// separator between items and quotes an item that would not come back as it
// is: one that holds a separator (';' or ',', or their full-width and CJK
// forms) or a control character, starts with a quotation mark, begins or ends
// with a space or holds two spaces in a row. A quoted item is wrapped in the
// quote character with every quote inside doubled.
std::wstring CatenateArrayItems(const std::vector<std::wstring>& items, std::wstring_view separator = L"; ",
                                wchar_t quote = L'"');
// Splits at separators, control characters and runs of two or more spaces;
// unquoted items lose their outer spaces; a quoted item (any of the usual
// opening quotation marks, closed by its partner, the partner doubled inside
// standing for itself) keeps its text as it is; empty items are dropped.
std::vector<std::wstring> SeparateArrayItems(std::wstring_view text);

// How a property is read and written.
enum class XmpAccess {
    Simple,         // one value
    LocalizedText,  // a Dublin Core language alternative
    Array,          // an unordered or ordered array, edited as one text
};

} // namespace QV

class XmpPacket {
public:
    // Keeps a counted copy of the entry and parses it.
    explicit XmpPacket(const QV::MetaData& xmp);
    virtual ~XmpPacket() = default;

    // Registers the program's namespace under "qv", then parses the entry's
    // text up to its first 0 byte, whatever comes before the packet's start.
    // A text that is not XMP leaves the object empty and the packet damaged.
    void Parse();

    // The toolkit's errors (a property of another form, an empty name) are
    // thrown as QV::Platform::XMP_Error.
    bool GetProperty(const std::wstring& ns, const std::wstring& name, std::wstring& text) const;
    void SetProperty(const std::wstring& ns, const std::wstring& name, const std::wstring& text);
    // Dublin Core: reads "en", else the default or first item; writes the
    // default item.
    bool GetLocalizedText(const std::wstring& name, std::wstring& text) const;
    void SetLocalizedText(const std::wstring& name, const std::wstring& text);
    // The items joined with CatenateArrayItems; not found without items.
    bool GetArrayText(const std::wstring& ns, const std::wstring& name, std::wstring& text) const;
    // Replaces the items by SeparateArrayItems of the text, keeping the
    // array's kind; a missing array is made unordered.
    void SetArrayText(const std::wstring& ns, const std::wstring& name, const std::wstring& text);
    // True when the property exists in the form that access reads.
    bool HoldsAs(QV::XmpAccess access, const std::wstring& ns, const std::wstring& name) const;

    // The packet as a new entry of kind 6. A damaged packet is never replaced
    // by a new one: the entry comes back as it was. A packet without a single
    // property gives an entry without data, which the writers skip: a file
    // that had no XMP gets none from an edit that added nothing (a lossless
    // turn rewrites the descriptive markers too).
    QV::MetaData Serialize() const;
    // The entry held text that could not be parsed as XMP.
    bool IsDamaged() const { return m_damaged; }
    // The parsed object, for the lists that walk every node.
    const QV::Platform::XmpMeta& GetMeta() const { return m_meta; }

private:
    QV::MetaData m_xmp;
    QV::Platform::XmpMeta m_meta;
    bool m_damaged = false;
};
