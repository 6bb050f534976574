/*
 * Fills in the default header and footer texts, compares two sets of options, and carries them to
 * and from a property archive. WriteOptions and ReadOptions meet only through the value names and
 * types, so a stored option needs the same name and kind of value in both, and a place in the
 * comparison. Neither opens a section: the caller has to be in the right one first. LoadFullImages
 * and the layout sizes are compared but not stored.
 */
#include "tools/print_options.h"

#include <array>
#include <cstdint>
#include <tuple>

#include "base/application.h"
#include "base/process_globals.h"
#include "platform/byte_order.h"

namespace {

constexpr UINT kHeaderId = 512;
constexpr UINT kFooterId = 513;

// "PrintMargin": left, top, right, bottom as little-endian 32-bit values.
constexpr DWORD kMarginBytes = 16;

// Fixes the byte order whatever the machine's own: a left margin of 1000 (0x3E8) becomes E8 03 00
// 00 in bytes 0 to 3, and top follows in bytes 4 to 7. ReadOptions relies on this order of the
// sides.
std::array<uint8_t, kMarginBytes> MarginBytes(const RECT& margin)
{
    std::array<uint8_t, kMarginBytes> bytes{};
    const LONG values[] = {margin.left, margin.top, margin.right, margin.bottom};
    for (std::size_t i = 0; i < 4; ++i)
        QV::StoreLE32(bytes.data() + 4 * i, static_cast<uint32_t>(values[i]));
    return bytes;
}

} // namespace

CPrintOptions::CPrintOptions() : Footer(g_Application.GetString(kFooterId)), Header(g_Application.GetString(kHeaderId)) {}

bool CPrintOptions::operator==(const CPrintOptions& other) const
{
    // Ties references to the fields, so that no text or list is copied. A field left out here
    // would make differing options compare equal. Because FooterBand, HeaderBand and Spacing take
    // part, a new layout alone can make two otherwise equal sets differ.
    const auto fields = [](const CPrintOptions& o) {
        return std::tie(o.Center, o.LoadFullImages, o.PrintLandscape, o.PrintOnePerPage, o.PrintSelected, o.Shadow,
                        o.Frame, o.ShowFooter, o.ShowHeader, o.ShowPageNumbers, o.WordWrap, o.ColorBackGround,
                        o.FooterBand, o.HeaderBand, o.Spacing, o.PrintRotateBest, o.Annotations, o.Footer, o.Header,
                        o.PrintMargin.left, o.PrintMargin.top, o.PrintMargin.right, o.PrintMargin.bottom, o.Columns,
                        o.Rows);
    };
    return fields(*this) == fields(other);
}

void WriteOptions(const CPrintOptions& options, QV::IPropertyArchive& archive)
{
    archive.WriteBool(L"Shadow", options.Shadow);
    archive.WriteBool(L"Frame", options.Frame);
    archive.WriteBool(L"PrintSelected", options.PrintSelected);
    archive.WriteBool(L"PrintOnePerPage", options.PrintOnePerPage);
    archive.WriteBool(L"PrintLandscape", options.PrintLandscape);
    archive.WriteInt(L"PrintRotateBest", options.PrintRotateBest);
    const auto margin = MarginBytes(options.PrintMargin);
    archive.WriteBinary(L"PrintMargin", margin.data(), kMarginBytes);
    archive.WriteLong(L"Columns", options.Columns);
    archive.WriteLong(L"Rows", options.Rows);
    archive.WriteBool(L"ShowFooter", options.ShowFooter);
    archive.WriteBool(L"ShowHeader", options.ShowHeader);
    archive.WriteBool(L"ShowPageNumbers", options.ShowPageNumbers);
    archive.WriteString(L"Header", options.Header);
    archive.WriteString(L"Footer", options.Footer);
    archive.WriteDword(L"ColorBackGround", options.ColorBackGround);
    archive.WriteString(L"Annotations", options.Annotations.ToString());
    archive.WriteBool(L"Center", options.Center);
    archive.WriteBool(L"WordWrap", options.WordWrap);
}

void ReadOptions(QV::IPropertyArchive& archive, CPrintOptions& options)
{
    archive.ReadBool(L"Shadow", options.Shadow);
    archive.ReadBool(L"Frame", options.Frame);
    archive.ReadBool(L"PrintSelected", options.PrintSelected);
    archive.ReadBool(L"PrintOnePerPage", options.PrintOnePerPage);
    archive.ReadBool(L"PrintLandscape", options.PrintLandscape);
    archive.ReadInt(L"PrintRotateBest", options.PrintRotateBest);
    // Read through a LONG local and taken over only on success. The number is not checked here: a
    // stored 0 arrives as 0, and the print job's grid getters raise it to 1.
    LONG columns = options.Columns;
    if (archive.ReadLong(L"Columns", columns))
        options.Columns = columns;
    LONG rows = options.Rows;
    if (archive.ReadLong(L"Rows", rows))
        options.Rows = rows;
    archive.ReadBool(L"ShowFooter", options.ShowFooter);
    archive.ReadBool(L"ShowHeader", options.ShowHeader);
    archive.ReadBool(L"ShowPageNumbers", options.ShowPageNumbers);
    archive.ReadString(L"Header", options.Header);
    archive.ReadString(L"Footer", options.Footer);
    archive.ReadDword(L"ColorBackGround", options.ColorBackGround);
    archive.ReadBool(L"Center", options.Center);
    archive.ReadBool(L"WordWrap", options.WordWrap);
    std::array<uint8_t, kMarginBytes> margin{};
    DWORD size = kMarginBytes;
    // Anything but the whole rectangle keeps the margins as they are.
    if (archive.ReadBinary(L"PrintMargin", margin.data(), size) && size == kMarginBytes) {
        // The reverse of MarginBytes: index 1 loads bytes 4 to 7, the top margin.
        const auto value = [&](std::size_t i) { return static_cast<LONG>(QV::LoadLE32(margin.data() + 4 * i)); };
        options.PrintMargin = RECT{value(0), value(1), value(2), value(3)};
    }
    // Starts empty rather than from the current list, so an archive without this value drops even
    // the default 11, 1, 18.
    std::wstring annotations;
    archive.ReadString(L"Annotations", annotations);
    options.Annotations.FromString(annotations);
}
