#include "formats/wpg/load_wpg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "base/exceptions.h"
#include "formats/byte_reader.h"
#include "imaging/pixel_budget.h"
#include "platform/byte_order.h"

namespace {

using QV::ByteReader;
using QV::CountedByteBuffer;
using QV::invalid_file;

constexpr uint8_t kMagic[4] = {0xFF, 'W', 'P', 'C'};
constexpr std::size_t kHeaderBytes = 18;
constexpr uint8_t kFileType = 0x16;
constexpr uint16_t kVersion1 = 1;
constexpr uint16_t kVersion2 = 2;

// Record types.
constexpr uint8_t kWpg1Palette = 0x0E;
constexpr uint8_t kWpg1Bitmap = 0x0B;
constexpr uint8_t kWpg1BitmapRotated = 0x14;
constexpr uint8_t kWpg2Start = 1;
constexpr uint8_t kWpg2Palette = 12;
constexpr uint8_t kWpg2Bitmap = 14;


constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// The bytes of one colour channel from its 6-bit VGA value.
constexpr uint32_t Vga(int sixBits) { return static_cast<uint32_t>(sixBits * 4); }
constexpr uint32_t VgaColour(int r, int g, int b) { return Vga(r) << 16 | Vga(g) << 8 | Vga(b); }

std::array<uint32_t, 256> MakeDefaultPalette()
{
    std::array<uint32_t, 256> palette{};
    // The sixteen colours of the EGA.
    constexpr int kEga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                                 {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                 {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i)
        palette[static_cast<std::size_t>(i)] = VgaColour(kEga[i][0], kEga[i][1], kEga[i][2]);
    // Sixteen greys.
    constexpr int kGreys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        palette[static_cast<std::size_t>(16 + i)] = VgaColour(kGreys[i], kGreys[i], kGreys[i]);
    // Nine rings of 24 hues (blue, magenta, red, yellow, green, cyan and back),
    // at three brightnesses and three saturations each: the five levels a
    // channel takes on the ring, from the lowest to the highest.
    constexpr int kRings[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                  {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                  {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    std::size_t next = 32;
    for (const auto& l : kRings) {
        const int lo = l[0], hi = l[4];
        const int hues[24][3] = {
            {lo, lo, hi},   {l[1], lo, hi}, {l[2], lo, hi}, {l[3], lo, hi}, {hi, lo, hi},   {hi, lo, l[3]},
            {hi, lo, l[2]}, {hi, lo, l[1]}, {hi, lo, lo},   {hi, l[1], lo}, {hi, l[2], lo}, {hi, l[3], lo},
            {hi, hi, lo},   {l[3], hi, lo}, {l[2], hi, lo}, {l[1], hi, lo}, {lo, hi, lo},   {lo, hi, l[1]},
            {lo, hi, l[2]}, {lo, hi, l[3]}, {lo, hi, hi},   {lo, l[3], hi}, {lo, l[2], hi}, {lo, l[1], hi}};
        for (const auto& hue : hues)
            palette[next++] = VgaColour(hue[0], hue[1], hue[2]);
    }
    // The last eight are black.
    return palette;
}

const std::array<uint32_t, 256>& DefaultPalette()
{
    static const std::array<uint32_t, 256> palette = MakeDefaultPalette();
    return palette;
}

// The page format of a bit count a WPG bitmap may have; false for others.
bool FormatOfDepth(int bits, QV::PixelFormat& format)
{
    switch (bits) {
    case 1: format = QV::PixelFormat1; return true;
    case 2: format = QV::PixelFormat2; return true;
    case 4: format = QV::PixelFormat4; return true;
    case 8: format = QV::PixelFormat8; return true;
    case 24: format = QV::PixelFormat24; return true;
    default: return false;
    }
}

// The rows of one bitmap as its decoder makes them: bytes fill the row from
// the left; a full row goes to the sink (24-bit rows turned from R, G, B to
// B, G, R) and stays in the buffer as the previous row. Nothing beyond the
// last row reaches the sink. A cancel the status gives before a row throws
// load_cancelled.
class RowAssembler {
public:
    RowAssembler(QV::IImageStream& sink, QV::IStatus& status, int width, int height, int bits)
        : m_sink(sink),
          m_status(status),
          m_height(height),
          m_bits(bits),
          m_rowBytes((static_cast<std::size_t>(bits) * static_cast<std::size_t>(width) + 7) / 8),
          // Whole padded rows, as the sink takes them; the padding stays zero.
          m_row((m_rowBytes + 3) / 4 * 4),
          m_reordered(bits == 24 ? m_row.size() : 0)
    {
    }

    bool Done() const { return m_y >= m_height; }
    bool AtRowStart() const { return m_x == 0; }
    std::size_t Column() const { return m_x; }
    std::size_t RowBytes() const { return m_rowBytes; }

    void Put(uint8_t byte)
    {
        if (Done())
            return;
        m_row[m_x++] = byte;
        if (m_x == m_rowBytes) {
            Emit();
            m_x = 0;
        }
    }
    void Put(uint8_t byte, std::size_t count)
    {
        for (std::size_t i = 0; i < count && !Done(); ++i)
            Put(byte);
    }
    // The previous row (zeros before the first) again, at most to the last row.
    void RepeatRow(std::size_t count)
    {
        for (std::size_t i = 0; i < count && !Done(); ++i)
            Emit();
    }

private:
    void Emit()
    {
        ThrowIfCancelled(m_status);
        if (m_bits != 24) {
            m_sink.SetLine(m_y++, m_row.data());
            return;
        }
        for (std::size_t i = 0; i + 2 < m_rowBytes; i += 3) {
            m_reordered[i] = m_row[i + 2];
            m_reordered[i + 1] = m_row[i + 1];
            m_reordered[i + 2] = m_row[i];
        }
        m_sink.SetLine(m_y++, m_reordered.data());
    }

    QV::IImageStream& m_sink;
    QV::IStatus& m_status;
    const int m_height;
    const int m_bits;
    const std::size_t m_rowBytes;
    CountedByteBuffer m_row;
    CountedByteBuffer m_reordered;  // a 24-bit row turned to B, G, R
    std::size_t m_x = 0;
    int m_y = 0;
};

class WpgReader {
public:
    WpgReader(QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
        : m_in(stream), m_sink(sink), m_status(status)
    {
        ResetPalette();
    }

    int Pages() const { return m_pages; }

    // Reads records until the data ends, which throws like every other fault.
    void Run()
    {
        uint8_t header[kHeaderBytes];
        m_in.Read(header, sizeof header);
        const uint16_t version = QV::LoadLE16(header + 10);
        if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || header[9] != kFileType ||
            (version != kVersion1 && version != kVersion2) || header[14] != 0 || header[15] != 0)
            throw invalid_file("not a WPG file");
        const uint32_t first = QV::LoadLE32(header + 4);
        m_in.Seek(first);
        for (;;) {
            uint8_t type = 0;
            if (version == kVersion1) {
                type = m_in.Byte();
            } else {
                m_in.Byte();  // class
                type = m_in.Byte();
                WpLong();     // extension
            }
            const uint64_t length = WpLong();
            m_end = m_in.Position() + length;
            if (version == kVersion1)
                Wpg1Record(type);
            else
                Wpg2Record(type);
            m_in.Seek(m_end);
        }
    }

private:
    // A byte of the current record; past its end is a fault.
    uint8_t Body()
    {
        if (m_in.Position() >= m_end)
            throw invalid_file("a WPG record ends early");
        return m_in.Byte();
    }
    uint16_t Body16()
    {
        const uint8_t low = Body();
        return static_cast<uint16_t>(low | Body() << 8);
    }
    uint64_t BodyLeft() const { return m_in.Position() < m_end ? m_end - m_in.Position() : 0; }

    // One byte; 0xFF announces 16 bits, whose top bit announces 16 more below them.
    uint32_t WpLong()
    {
        const uint8_t b = m_in.Byte();
        if (b != 0xFF)
            return b;
        const uint32_t v = m_in.Word16LE();
        if (v < 0x8000)
            return v;
        return ((v & 0x7FFF) << 16) + m_in.Word16LE();
    }

    void ResetPalette()
    {
        m_palette = DefaultPalette();
        m_paletteSet = false;
    }

    // Entries from `start` on, `count` of them (cut to the table and to the
    // record), each of `entryBytes` beginning with red, green and blue.
    void ReadPalette(uint32_t start, uint32_t count, uint32_t entryBytes)
    {
        if (start >= m_palette.size())
            return;
        count = std::min<uint32_t>(count, static_cast<uint32_t>(m_palette.size()) - start);
        count = static_cast<uint32_t>(std::min<uint64_t>(count, BodyLeft() / entryBytes));
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t entry[4] = {};
            for (uint32_t b = 0; b < entryBytes; ++b)
                entry[b] = Body();
            m_palette[start + i] = uint32_t{entry[0]} << 16 | uint32_t{entry[1]} << 8 | entry[2];
        }
        m_paletteSet = true;
    }

    void Wpg1Record(uint8_t type)
    {
        switch (type) {
        case kWpg1Palette: {
            const uint16_t start = Body16();
            const uint16_t end = Body16();
            ReadPalette(start, end > start ? end - start : 0, 3);
            break;
        }
        case kWpg1Bitmap:
        case kWpg1BitmapRotated: {
            if (type == kWpg1BitmapRotated)
                for (int i = 0; i < 5; ++i)  // rotation angle and the four corner coordinates
                    Body16();
            const uint16_t width = Body16();
            const uint16_t height = Body16();
            const uint16_t depth = Body16();
            Body16();  // horizontal and vertical resolution
            Body16();
            if (RowAssembler* rows = StartBitmap(width, height, depth))
                DecodeWpg1(*rows);
            FinishBitmap();
            if (type == kWpg1BitmapRotated)
                ResetPalette();
            break;
        }
        default:
            break;
        }
    }

    void Wpg2Record(uint8_t type)
    {
        switch (type) {
        case kWpg2Start:
            for (int i = 0; i < 5; ++i)
                Body();
            break;
        case kWpg2Palette: {
            const uint16_t start = Body16();
            const uint16_t count = Body16();
            ReadPalette(start, count, 4);  // red, green, blue and an alpha not used
            break;
        }
        case kWpg2Bitmap: {
            const uint16_t width = Body16();
            const uint16_t height = Body16();
            const uint8_t depthCode = Body();
            const uint8_t compression = Body();
            int bits = 0;
            switch (depthCode) {
            case 1: bits = 1; break;
            case 2: bits = 2; break;
            case 3: bits = 4; break;
            case 4: bits = 8; break;
            case 8: bits = 24; break;
            default: return;
            }
            if (compression > 1)
                return;
            if (compression == 0) {
                const uint64_t rowBytes = (uint64_t{width} * static_cast<uint64_t>(bits) + 7) / 8;
                if (rowBytes * height > BodyLeft())
                    throw invalid_file("WPG bitmap data");
            }
            if (RowAssembler* rows = StartBitmap(width, height, bits)) {
                if (compression == 0)
                    DecodeRaw(*rows);
                else
                    DecodeWpg2(*rows);
            }
            FinishBitmap();
            break;
        }
        default:
            break;
        }
    }

    // Makes the page and gives it its palette; null (and no page) for a
    // bitmap without pixels or of an unknown depth.
    RowAssembler* StartBitmap(uint16_t width, uint16_t height, int bits)
    {
        m_rows.reset();
        QV::PixelFormat format = QV::PixelFormat8;
        if (width == 0 || height == 0 || !FormatOfDepth(bits, format))
            return nullptr;
        QV::CheckPixelBudget(width, height, m_sink);
        m_rows = std::make_unique<RowAssembler>(m_sink, m_status, width, height, bits);
        m_sink.CreatePage(RECT{0, 0, width, height}, format, false);
        ++m_pages;
        if (bits < 24) {
            std::array<uint32_t, 256> palette = m_palette;
            if (bits == 1 && !m_paletteSet) {
                palette[0] = kBlack;
                palette[1] = kWhite;
            }
            if (bits == 1 && palette[0] == kBlack && palette[1] == kBlack)
                palette[1] = kWhite;
            m_sink.SetPalette(palette.data());
        }
        return m_rows.get();
    }

    void FinishBitmap()
    {
        if (m_rows)
            m_sink.Finish();
        m_rows.reset();
    }

    void DecodeRaw(RowAssembler& rows)
    {
        while (!rows.Done())
            rows.Put(Body());
    }

    // Runs of one byte, runs of 0xFF, literal bytes, and repeats of the
    // previous row (only where a row begins).
    void DecodeWpg1(RowAssembler& rows)
    {
        while (!rows.Done()) {
            const uint8_t b = Body();
            const std::size_t n = b & 0x7F;
            if (b & 0x80) {
                if (n != 0)
                    rows.Put(Body(), n);
                else
                    rows.Put(0xFF, Body());
            } else if (n != 0) {
                for (std::size_t i = 0; i < n; ++i)
                    rows.Put(Body());
            } else {
                const std::size_t count = Body();
                if (!rows.AtRowStart())
                    throw invalid_file("a WPG row repeat inside a row");
                rows.RepeatRow(count);
            }
        }
    }

    // Runs of samples of 1 to 8 bytes.
    void DecodeWpg2(RowAssembler& rows)
    {
        std::size_t sampleSize = 1;
        uint8_t sample[8] = {};
        while (!rows.Done()) {
            const uint8_t token = Body();
            switch (token) {
            case 0x7D:
                sampleSize = Body();
                if (sampleSize < 1 || sampleSize > 8)
                    throw invalid_file("WPG sample size");
                break;
            case 0x7E:
                std::fputs("\nUnsupported WPG token XOR, please report!", stderr);
                break;
            case 0x7F:
                rows.Put(0x00, sampleSize * (std::size_t{Body()} + 1));
                break;
            case 0xFD: {
                const std::size_t count = std::size_t{Body()} + 1;
                for (std::size_t i = 0; i < count && !rows.Done(); ++i)
                    for (std::size_t b = 0; b < sampleSize; ++b)
                        rows.Put(sample[b]);
                break;
            }
            case 0xFE: {
                const std::size_t count = std::size_t{Body()} + 1;
                if (!rows.AtRowStart()) {
                    std::fprintf(stderr, "\nUnsupported WPG2 unaligned token RST x=%ld, please report!\n",
                                 static_cast<long>(rows.Column()));
                    throw invalid_file("a WPG row repeat inside a row");
                }
                rows.RepeatRow(count);
                break;
            }
            case 0xFF:
                rows.Put(0xFF, sampleSize * (std::size_t{Body()} + 1));
                break;
            default: {
                const std::size_t count = std::size_t{token & 0x7Fu} + 1;
                if (token & 0x80) {
                    for (std::size_t b = 0; b < sampleSize; ++b)
                        sample[b] = Body();
                    for (std::size_t i = 0; i < count && !rows.Done(); ++i)
                        for (std::size_t b = 0; b < sampleSize; ++b)
                            rows.Put(sample[b]);
                } else {
                    for (std::size_t i = 0; i < sampleSize * count; ++i)
                        rows.Put(Body());
                }
                break;
            }
            }
        }
    }

    ByteReader m_in;
    QV::IImageStream& m_sink;
    QV::IStatus& m_status;
    uint64_t m_end = 0;  // where the current record ends
    std::array<uint32_t, 256> m_palette{};
    bool m_paletteSet = false;  // a palette record has set entries since the last reset
    std::unique_ptr<RowAssembler> m_rows;
    int m_pages = 0;
};

} // namespace

bool CLoadWpg::Read(const std::wstring&, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    int pages = 0;
    try {
        WpgReader reader(stream, sink, status);
        try {
            reader.Run();
        } catch (const QV::image_too_large&) {
            if (reader.Pages() == 0)
                throw;
        } catch (const std::exception&) {
            // Every read ends here: the records have no end of their own.
        }
        pages = reader.Pages();
    } catch (const QV::image_too_large&) {
        throw;
    } catch (const std::exception&) {
        // The reader could not even be made.
    } catch (const load_cancelled&) {
        ReportCancelled(status);
        return false;
    }
    return pages > 0;
}
