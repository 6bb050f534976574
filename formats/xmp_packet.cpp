/*
 * Edits an XMP packet through a toolkit object, with wide strings outside and UTF-8 inside. The
 * constructor parses the entry at once; the getters and setters then work on the parsed object,
 * and Serialize writes it into a new entry. Arrays pass through a text form: GetArrayText joins
 * the items with CatenateArrayItems and SetArrayText splits the edited text with
 * SeparateArrayItems. Both directions rely on Classify, so an item is quoted by the same character
 * classes that would otherwise split or trim it.
 */
#include "formats/xmp_packet.h"

#include <algorithm>
#include <string>

#include "base/process_globals.h"
#include "platform/text.h"

namespace {

std::string Utf8(const std::wstring& text) { return QV::Platform::WideToUtf8(text); }

// The arrays whose items can be edited as one text: not the alternatives.
bool IsArrayForEditing(uint32_t options)
{
    return (options & QV::Platform::kXmpPropValueIsArray) != 0 &&
           (options & QV::Platform::kXmpPropArrayIsAlternate) == 0;
}

} // namespace

namespace QV {

namespace {

enum class CharKind { Normal, Space, Comma, Semicolon, Quote, Control };

// The character classes of the toolkit's editing rule. Separators and spaces
// include the full-width and CJK forms, so that text typed in any script splits
// as it reads.
CharKind Classify(wchar_t c)
{
    // Line breaks and tabs fall under Control, so they separate items as a comma does. The ASCII
    // apostrophe is not listed and stays Normal, so it opens no quotation.
    switch (c) {
    case L' ':
    case 0x3000:  // ideographic space
        return CharKind::Space;
    case L',':
    case 0xFF0C:  // full-width comma
    case 0xFF64:  // half-width ideographic comma
    case 0xFE50:  // small comma
    case 0xFE51:  // small ideographic comma
    case 0x3001:  // ideographic comma
    case 0x060C:  // Arabic comma
    case 0x055D:  // Armenian comma
        return CharKind::Comma;
    case L';':
    case 0xFF1B:  // full-width semicolon
    case 0xFE54:  // small semicolon
    case 0x061B:  // Arabic semicolon
    case 0x037E:  // Greek question mark
        return CharKind::Semicolon;
    case L'"':
    case 0x00AB:  // « »
    case 0x00BB:
    case 0x2018:  // ‘ ’ ‚ ‛ “ ” „ ‟
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2039:  // ‹ ›
    case 0x203A:
    case 0x300C:  // 「 」 『 』
    case 0x300D:
    case 0x300E:
    case 0x300F:
    case 0x301D:  // 〝 〞 〟
    case 0x301E:
    case 0x301F:
        return CharKind::Quote;
    case 0x2028:  // line and paragraph separators
    case 0x2029:
    case 0x7F:
        return CharKind::Control;
    default:
        if (c >= 0x2000 && c <= 0x200B)  // the typographic spaces
            return CharKind::Space;
        return c < 0x20 ? CharKind::Control : CharKind::Normal;
    }
}

// The quotation mark that closes an item opened by `open`.
wchar_t ClosingQuote(wchar_t open)
{
    // The default covers the straight quotation mark, which closes itself, and marks without a
    // partner here.
    switch (open) {
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    case 0x2018: return 0x2019;
    case 0x201A: return 0x2019;
    case 0x201B: return 0x2019;
    case 0x201C: return 0x201D;
    case 0x201E: return 0x201D;
    case 0x201F: return 0x201D;
    case 0x2039: return 0x203A;
    case 0x203A: return 0x2039;
    case 0x300C: return 0x300D;
    case 0x300E: return 0x300F;
    case 0x301D: return 0x301E;
    default: return open;
    }
}

// A quotation mark counts as item text because it opens a quoted item only in first place: 5" disk
// stays one item with its mark.
bool IsItemChar(CharKind kind) { return kind == CharKind::Normal || kind == CharKind::Quote; }

bool NeedsQuotes(const std::wstring& item)
{
    // An empty item is written as nothing. Quoting it would not bring it back, since
    // SeparateArrayItems drops empty items: "a", "" and "b" join to a; ; b and split into a and b.
    if (item.empty())
        return false;
    // A leading quotation mark would be taken for an opening one, and outer spaces would be
    // trimmed.
    if (Classify(item.front()) == CharKind::Quote || Classify(item.front()) == CharKind::Space ||
        Classify(item.back()) == CharKind::Space)
        return true;
    bool previousSpace = false;
    for (wchar_t c : item) {
        const CharKind kind = Classify(c);
        if (kind == CharKind::Comma || kind == CharKind::Semicolon || kind == CharKind::Control)
            return true;
        // A single inner space survives splitting, but two in a row end an unquoted item.
        if (kind == CharKind::Space && previousSpace)
            return true;
        previousSpace = kind == CharKind::Space;
    }
    return false;
}

} // namespace

std::wstring CatenateArrayItems(const std::vector<std::wstring>& items, std::wstring_view separator, wchar_t quote)
{
    std::wstring text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += separator;
        const std::wstring& item = items[i];
        if (!NeedsQuotes(item)) {
            text += item;
            continue;
        }
        text += quote;
        for (wchar_t c : item) {
            // With the default mark, the item a,"b" becomes "a,""b""" and the splitter turns each
            // doubled mark back into one.
            if (c == quote)
                text += quote;
            text += c;
        }
        text += quote;
    }
    return text;
}

std::vector<std::wstring> SeparateArrayItems(std::wstring_view text)
{
    std::vector<std::wstring> items;
    std::size_t at = 0;
    const std::size_t end = text.size();
    while (at < end) {
        // Skips the separators, spaces and control characters before an item, so leading or
        // repeated separators make no items.
        while (at < end && !IsItemChar(Classify(text[at])))
            ++at;
        if (at >= end)
            break;
        std::wstring item;
        if (Classify(text[at]) != CharKind::Quote) {
            // A single space belongs to the item; two spaces, or a space
            // before a separator or the end, close it.
            const std::size_t start = at;
            // With red car; blue  sky (two spaces before sky) this yields red car, blue and sky.
            // The look-ahead keeps a space only when an item character follows, so the item never
            // ends in one.
            while (at < end) {
                const CharKind kind = Classify(text[at]);
                if (IsItemChar(kind)) {
                    ++at;
                    continue;
                }
                if (kind == CharKind::Space && at + 1 < end && IsItemChar(Classify(text[at + 1]))) {
                    ++at;
                    continue;
                }
                break;
            }
            item.assign(text.substr(start, at - start));
        } else {
            const wchar_t close = ClosingQuote(text[at]);
            // Steps over the opening mark, which is not part of the item. Separators and spaces up
            // to the closing mark are then plain text.
            ++at;
            while (at < end) {
                // A quotation without a closing mark runs to the end of the text and is kept. Text
                // directly after a closing mark starts a new item: "a"b gives a and b.
                const wchar_t c = text[at++];
                if (c != close) {
                    item += c;
                } else if (at < end && text[at] == close) {
                    item += close;  // doubled: the quote itself
                    ++at;
                } else {
                    break;
                }
            }
        }
        // Only an empty quotation such as "" gets here without text.
        if (!item.empty())
            items.push_back(std::move(item));
    }
    return items;
}

} // namespace QV

XmpPacket::XmpPacket(const QV::MetaData& xmp) : m_xmp(QV::MetaDataXmp, xmp.Data)
{
    Parse();
}

void XmpPacket::Parse()
{
    // The prefix is registered before the packet is parsed.
    QV::Platform::RegisterXmpNamespace(Utf8(g_ProgramNamespace), "qv");
    const QV::Blob& blob = m_xmp.Data;
    const char* data = reinterpret_cast<const char*>(blob.Data());
    // Without a 0 byte, find returns the end and the whole entry is taken.
    const std::size_t size = std::find(data, data + blob.Size(), '\0') - data;
    const std::string_view packet(data, size);
    // Padding alone holds nothing to keep.
    if (packet.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    m_damaged = !m_meta.Parse(packet);
}

bool XmpPacket::GetProperty(const std::wstring& ns, const std::wstring& name, std::wstring& text) const
{
    std::string value;
    // When the property is missing, text keeps what the caller had in it.
    if (!m_meta.GetProperty(Utf8(ns), Utf8(name), value))
        return false;
    text = QV::Platform::Utf8ToWide(value);
    return true;
}

void XmpPacket::SetProperty(const std::wstring& ns, const std::wstring& name, const std::wstring& text)
{
    m_meta.SetProperty(Utf8(ns), Utf8(name), Utf8(text));
}

bool XmpPacket::GetLocalizedText(const std::wstring& name, std::wstring& text) const
{
    std::string value;
    if (!m_meta.GetLocalizedText(Utf8(g_DublinCoreNamespace), Utf8(name), "", "en", value))
        return false;
    text = QV::Platform::Utf8ToWide(value);
    return true;
}

void XmpPacket::SetLocalizedText(const std::wstring& name, const std::wstring& text)
{
    m_meta.SetLocalizedText(Utf8(g_DublinCoreNamespace), Utf8(name), "en", "x-default", Utf8(text));
}

bool XmpPacket::GetArrayText(const std::wstring& ns, const std::wstring& name, std::wstring& text) const
{
    text.clear();
    const std::string ns8 = Utf8(ns);
    const std::string name8 = Utf8(name);
    std::string value;
    uint32_t options = 0;
    if (!m_meta.GetProperty(ns8, name8, value, &options))
        return false;
    // An existing property of another form throws, while a missing one returns false. HoldsAs
    // answers the same question without throwing for the form.
    if (!IsArrayForEditing(options))
        throw QV::Platform::XMP_Error(QV::Platform::kXmpErrBadParam, "CatenateArrayItems");
    std::vector<std::wstring> items;
    // Toolkit arrays count from 1, and the loop ends at the first index that has no item. From
    // here options describes the item and no longer the array.
    for (int i = 1; m_meta.GetArrayItem(ns8, name8, i, value, &options); ++i) {
        // An item with parts of its own cannot be shown as one piece of text.
        if ((options & QV::Platform::kXmpPropCompositeMask) != 0)
            throw QV::Platform::XMP_Error(QV::Platform::kXmpErrBadParam, "CatenateArrayItems");
        items.push_back(QV::Platform::Utf8ToWide(value));
    }
    text = QV::CatenateArrayItems(items);
    // An array without items, or with a single empty one, counts as not found.
    return !text.empty();
}

void XmpPacket::SetArrayText(const std::wstring& ns, const std::wstring& name, const std::wstring& text)
{
    const std::string ns8 = Utf8(ns);
    const std::string name8 = Utf8(name);
    uint32_t arrayOptions = QV::Platform::kXmpPropValueIsArray;
    std::string value;
    uint32_t options = 0;
    if (m_meta.GetProperty(ns8, name8, value, &options)) {
        if (!IsArrayForEditing(options))
            throw QV::Platform::XMP_Error(QV::Platform::kXmpErrBadParam, "SeparateArrayItems");
        // The kind must be read before the array is deleted, so that an ordered array is made
        // ordered again. Deleting it keeps the old items from staying in front of the new ones.
        arrayOptions = options & (QV::Platform::kXmpPropValueIsArray | QV::Platform::kXmpPropArrayIsOrdered);
        m_meta.DeleteProperty(ns8, name8);
    }
    // The array is created before the split, so a text without items leaves an empty array and not
    // a missing one.
    m_meta.SetProperty(ns8, name8, "", arrayOptions);
    for (const std::wstring& item : QV::SeparateArrayItems(text))
        m_meta.AppendArrayItem(ns8, name8, arrayOptions, Utf8(item));
}

bool XmpPacket::HoldsAs(QV::XmpAccess access, const std::wstring& ns, const std::wstring& name) const
{
    const std::string ns8 = Utf8(ns);
    const std::string name8 = Utf8(name);
    std::string value;
    uint32_t options = 0;
    if (!m_meta.GetProperty(ns8, name8, value, &options))
        return false;
    // Each case mirrors what its getter accepts. An empty array passes as Array, although
    // GetArrayText then reports nothing found.
    switch (access) {
    case QV::XmpAccess::Simple:
        return (options & QV::Platform::kXmpPropCompositeMask) == 0;
    case QV::XmpAccess::LocalizedText:
        return (options & QV::Platform::kXmpPropArrayIsAltText) != 0;
    case QV::XmpAccess::Array:
        if (!IsArrayForEditing(options))
            return false;
        for (int i = 1; m_meta.GetArrayItem(ns8, name8, i, value, &options); ++i) {
            if ((options & QV::Platform::kXmpPropCompositeMask) != 0)
                return false;
        }
        return true;
    }
    // Reached only with a value outside the enumerators.
    return false;
}

QV::MetaData XmpPacket::Serialize() const
{
    // Values set after a failed parse are not written either, since the stored entry is returned
    // and m_meta is not consulted.
    if (m_damaged)
        return m_xmp;
    QV::MetaData entry(QV::MetaDataXmp);
    QV::Platform::XmpIterator nodes(m_meta);
    // One node is enough to know that the packet holds something; the iterator is not used
    // further.
    if (QV::Platform::XmpIterator::Node first; !nodes.Next(first))
        return entry;
    const std::string packet = m_meta.Serialize();
    // The length is passed explicitly, so the string's terminating 0 is not counted into the
    // entry.
    entry.Data.Assign(packet.size(), packet.data());
    return entry;
}
