// Writes small Windows metafiles for loader tests, record by record: plain
// metafiles (with or without the placeable header) and enhanced metafiles that
// fill rectangles with solid brushes. Every size field is computed, so a test
// that wants a damaged file changes the bytes afterwards. Also reads a pixel of
// the page a loader delivered.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "formats/fixture_bytes.h"
#include "formats/recording_sink.h"
#include "platform/win_types.h"

namespace QV::Test {

namespace Detail {

inline void Put16(Bytes& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(Bytes& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

inline void Set32(Bytes& out, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace Detail

// A plain Windows metafile: an 18-byte header, then records of a 32-bit size
// in 16-bit words, a 16-bit function and 16-bit parameters.
class WmfWriter {
public:
    // One record; parameters as they are stored (GDI stores most coordinates
    // in reverse order: y before x, bottom before top).
    WmfWriter& Record(uint16_t function, std::initializer_list<uint16_t> parameters)
    {
        return Record(function, std::vector<uint16_t>(parameters));
    }
    WmfWriter& Record(uint16_t function, const std::vector<uint16_t>& parameters)
    {
        Detail::Put32(m_records, static_cast<uint32_t>(3 + parameters.size()));
        Detail::Put16(m_records, function);
        for (const uint16_t p : parameters)
            Detail::Put16(m_records, p);
        m_maxRecord = std::max<uint32_t>(m_maxRecord, static_cast<uint32_t>(3 + parameters.size()));
        return *this;
    }
    WmfWriter& SetWindowOrg(int16_t x, int16_t y) { return Record(0x020B, {U(y), U(x)}); }
    WmfWriter& SetWindowExt(int16_t x, int16_t y) { return Record(0x020C, {U(y), U(x)}); }
    // A solid brush of the colour (0x00BBGGRR) as the next object, selected.
    WmfWriter& SolidBrush(uint32_t colour)
    {
        Record(0x02FC, {0, U16(colour & 0xFFFF), U16(colour >> 16), 0});
        return Select();
    }
    // A null pen as the next object, selected, so rectangles have no outline.
    WmfWriter& NullPen()
    {
        Record(0x02FA, {5, 0, 0, 0, 0});
        return Select();
    }
    // A bitmap of width × height pixels of one colour (0x00BBGGRR), 24 bits,
    // stretched onto the rectangle (StretchDIB with SRCCOPY). The header's
    // width and height may claim other sizes than the rows hold.
    WmfWriter& StretchDib(int16_t x, int16_t y, int16_t w, int16_t h, int width, int height, uint32_t colour,
                          int claimedWidth = 0, int claimedHeight = 0)
    {
        std::vector<uint16_t> p{0x0020, 0x00CC, 0, U(static_cast<int16_t>(height)), U(static_cast<int16_t>(width)),
                                0, 0, U(h), U(w), U(y), U(x)};
        Bytes dib;
        Detail::Put32(dib, 40);
        Detail::Put32(dib, static_cast<uint32_t>(claimedWidth != 0 ? claimedWidth : width));
        Detail::Put32(dib, static_cast<uint32_t>(claimedHeight != 0 ? claimedHeight : height));
        Detail::Put16(dib, 1);
        Detail::Put16(dib, 24);
        for (int i = 0; i < 6; ++i)
            Detail::Put32(dib, 0);
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        for (int row = 0; row < height; ++row) {
            Bytes line(stride, 0);
            for (int x = 0; x < width; ++x) {
                line[3 * static_cast<std::size_t>(x)] = static_cast<uint8_t>(colour >> 16);  // blue first
                line[3 * static_cast<std::size_t>(x) + 1] = static_cast<uint8_t>(colour >> 8);
                line[3 * static_cast<std::size_t>(x) + 2] = static_cast<uint8_t>(colour);
            }
            dib.insert(dib.end(), line.begin(), line.end());
        }
        for (std::size_t i = 0; i < dib.size(); i += 2)
            p.push_back(static_cast<uint16_t>(dib[i] | dib[i + 1] << 8));
        return Record(0x0F43, p);
    }
    // GDI's rectangle: right and bottom exclusive (without a pen).
    WmfWriter& Rectangle(int16_t left, int16_t top, int16_t right, int16_t bottom)
    {
        return Record(0x041B, {U(bottom), U(right), U(top), U(left)});
    }

    // The records with the header and the end record.
    Bytes Build() const
    {
        Bytes out;
        Bytes records = m_records;
        Detail::Put32(records, 3);  // the end record
        Detail::Put16(records, 0);
        Detail::Put16(out, 1);       // in memory
        Detail::Put16(out, 9);       // header words
        Detail::Put16(out, 0x0300);  // version
        Detail::Put32(out, static_cast<uint32_t>((18 + records.size()) / 2));
        Detail::Put16(out, m_objects);
        Detail::Put32(out, m_maxRecord);
        Detail::Put16(out, 0);
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

    // The placeable (Aldus) header with its checksum in front of Build().
    Bytes BuildPlaceable(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch) const
    {
        Bytes out;
        Detail::Put32(out, 0x9AC6CDD7);
        Detail::Put16(out, 0);
        for (const int16_t v : {left, top, right, bottom})
            Detail::Put16(out, U(v));
        Detail::Put16(out, unitsPerInch);
        Detail::Put32(out, 0);
        uint16_t checksum = 0;
        for (std::size_t i = 0; i < out.size(); i += 2)
            checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
        Detail::Put16(out, checksum);
        const Bytes body = Build();
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

private:
    static uint16_t U(int16_t v) { return static_cast<uint16_t>(v); }
    static uint16_t U16(uint32_t v) { return static_cast<uint16_t>(v); }
    WmfWriter& Select()
    {
        Record(0x012D, {m_objects});
        ++m_objects;
        return *this;
    }

    Bytes m_records;
    uint16_t m_objects = 0;
    uint32_t m_maxRecord = 3;
};

// An enhanced metafile: the 108-byte header record, then records of a 32-bit
// type and a 32-bit size in bytes, the end record last.
class EmfWriter {
public:
    // frame: the picture's rectangle in hundredths of a millimetre; device: the
    // reference device in pixels and millimetres. Logical units are the
    // reference device's pixels (the default mapping).
    EmfWriter(RECT frame, SIZE devicePixels, SIZE deviceMillimetres)
        : m_frame(frame), m_devicePixels(devicePixels), m_deviceMillimetres(deviceMillimetres)
    {
    }

    EmfWriter& Record(uint32_t type, std::initializer_list<uint32_t> parameters)
    {
        Detail::Put32(m_records, type);
        Detail::Put32(m_records, static_cast<uint32_t>(8 + 4 * parameters.size()));
        for (const uint32_t p : parameters)
            Detail::Put32(m_records, p);
        ++m_count;
        return *this;
    }
    EmfWriter& SolidBrush(uint32_t colour)
    {
        Record(39, {m_handles, 0, colour, 0});  // EMR_CREATEBRUSHINDIRECT
        Record(37, {m_handles});                // EMR_SELECTOBJECT
        ++m_handles;
        return *this;
    }
    EmfWriter& NullPen() { return Record(37, {0x80000008}); }  // the stock NULL_PEN
    // A 2 × 2 bitmap of one colour (0x00BBGGRR), 24 bits, stretched onto the
    // rectangle (EMR_STRETCHDIBITS with SRCCOPY).
    EmfWriter& StretchDib(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
    {
        const uint32_t b = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, r = colour & 0xFF;
        const uint32_t row0 = b | g << 8 | r << 16 | b << 24;  // B G R B
        const uint32_t row1 = g | r << 8;                       // G R, 2 bytes of padding
        return Record(81, {U(x), U(y), U(x + w), U(y + h), U(x), U(y), 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020,
                           U(w), U(h), 40, 2, 2, 1 | 24u << 16, 0, 16, 0, 0, 0, 0, row0, row1, row0, row1});
    }
    // EMF rectangles include their right and bottom edges.
    EmfWriter& Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        return Record(43, {U(left), U(top), U(right), U(bottom)});  // EMR_RECTANGLE
    }

    Bytes Build() const
    {
        Bytes records = m_records;
        Detail::Put32(records, 14);  // EMR_EOF
        Detail::Put32(records, 20);
        Detail::Put32(records, 0);
        Detail::Put32(records, 16);
        Detail::Put32(records, 20);
        Bytes out;
        Detail::Put32(out, 1);    // EMR_HEADER
        Detail::Put32(out, 108);  // its size
        const int32_t pw = m_devicePixels.cx, ph = m_devicePixels.cy;
        const int32_t mw = m_deviceMillimetres.cx, mh = m_deviceMillimetres.cy;
        // The bounds in device pixels, from the frame.
        for (const int64_t v : {int64_t{m_frame.left} * pw / (mw * 100), int64_t{m_frame.top} * ph / (mh * 100),
                                int64_t{m_frame.right} * pw / (mw * 100), int64_t{m_frame.bottom} * ph / (mh * 100)})
            Detail::Put32(out, static_cast<uint32_t>(v));
        for (const LONG v : {m_frame.left, m_frame.top, m_frame.right, m_frame.bottom})
            Detail::Put32(out, U(v));
        Detail::Put32(out, 0x464D4520);  // " EMF"
        Detail::Put32(out, 0x10000);
        Detail::Put32(out, static_cast<uint32_t>(108 + records.size()));
        Detail::Put32(out, m_count + 2);
        Detail::Put16(out, m_handles);
        Detail::Put16(out, 0);
        Detail::Put32(out, 0);  // no description
        Detail::Put32(out, 0);
        Detail::Put32(out, 0);  // no palette
        Detail::Put32(out, U(pw));
        Detail::Put32(out, U(ph));
        Detail::Put32(out, U(mw));
        Detail::Put32(out, U(mh));
        Detail::Put32(out, 0);  // no pixel format
        Detail::Put32(out, 0);
        Detail::Put32(out, 0);  // not OpenGL
        Detail::Put32(out, U(mw * 1000));
        Detail::Put32(out, U(mh * 1000));
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }

private:
    static uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

    RECT m_frame;
    SIZE m_devicePixels;
    SIZE m_deviceMillimetres;
    Bytes m_records;
    uint32_t m_count = 0;
    uint16_t m_handles = 1;  // handle 0 is the metafile itself
};

// The colour of a pixel of a delivered 24-bit page as 0xRRGGBB.
inline uint32_t PageRgb(const RecordingSink::PageRecord& page, int x, int y)
{
    const uint8_t* pixel = page.rows.at(static_cast<std::size_t>(y)).data() + 3 * x;
    return uint32_t{pixel[2]} << 16 | uint32_t{pixel[1]} << 8 | pixel[0];
}

} // namespace QV::Test
