// Builds compound documents for loader tests: the storage through libgsf's
// writer, and the summary-information property set through a small writer of
// its own, since libgsf writes no clipboard data: a code page, then any
// properties (a thumbnail as clipboard data, or a value of another type).
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "formats/fixture_bytes.h"
#include "formats/metafile_fixture.h"

namespace QV::Test {

constexpr const char* kSummaryInformationStream = "\005SummaryInformation";

struct StoredProperty {
    uint32_t id;
    Bytes typedValue;  // the type (16 bits), 2 bytes of padding, the value, padded to 4 bytes
};

// A VT_CF value: the size (counting the 4-byte format field), the format
// (-1: a Windows clipboard format follows in the data), the data.
inline Bytes ClipboardDataValue(const Bytes& data, int32_t format = -1)
{
    Bytes value;
    Detail::Put16(value, 71);
    Detail::Put16(value, 0);
    Detail::Put32(value, static_cast<uint32_t>(4 + data.size()));
    Detail::Put32(value, static_cast<uint32_t>(format));
    value.insert(value.end(), data.begin(), data.end());
    while (value.size() % 4 != 0)
        value.push_back(0);
    return value;
}

// A VT_LPSTR value.
inline Bytes StringValue(const std::string& text)
{
    Bytes value;
    Detail::Put16(value, 30);
    Detail::Put16(value, 0);
    Detail::Put32(value, static_cast<uint32_t>(text.size() + 1));
    value.insert(value.end(), text.begin(), text.end());
    value.push_back(0);
    while (value.size() % 4 != 0)
        value.push_back(0);
    return value;
}

// Thumbnail clipboard data: CF_METAFILEPICT, the metafile picture header
// (MM_ANISOTROPIC, extents, no handle), the metafile.
inline Bytes MetaFilePictureData(const Bytes& metafile, uint32_t clipboardFormat = 3)
{
    Bytes data;
    Detail::Put32(data, clipboardFormat);
    Detail::Put16(data, 8);
    Detail::Put16(data, 1000);
    Detail::Put16(data, 1000);
    Detail::Put16(data, 0);
    data.insert(data.end(), metafile.begin(), metafile.end());
    return data;
}

// The summary-information property set: one section of the code page (1252)
// and the properties.
inline Bytes SummaryInformation(const std::vector<StoredProperty>& properties)
{
    std::vector<StoredProperty> all{{1, {2, 0, 0, 0, 0xE4, 0x04, 0, 0}}};  // VT_I2 1252
    all.insert(all.end(), properties.begin(), properties.end());
    const auto headerSize = static_cast<uint32_t>(8 + 8 * all.size());
    Bytes section;
    uint32_t total = headerSize;
    for (const StoredProperty& p : all)
        total += static_cast<uint32_t>(p.typedValue.size());
    Detail::Put32(section, total);
    Detail::Put32(section, static_cast<uint32_t>(all.size()));
    uint32_t offset = headerSize;
    for (const StoredProperty& p : all) {
        Detail::Put32(section, p.id);
        Detail::Put32(section, offset);
        offset += static_cast<uint32_t>(p.typedValue.size());
    }
    for (const StoredProperty& p : all)
        section.insert(section.end(), p.typedValue.begin(), p.typedValue.end());

    Bytes set;
    Detail::Put16(set, 0xFFFE);  // byte order
    Detail::Put16(set, 0);
    Detail::Put32(set, 0x00020006);  // the writing system
    set.insert(set.end(), 16, 0);    // no class
    Detail::Put32(set, 1);
    const uint8_t summaryInformation[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                            0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    set.insert(set.end(), summaryInformation, summaryInformation + 16);
    Detail::Put32(set, 48);
    set.insert(set.end(), section.begin(), section.end());
    return set;
}

// A compound document holding the streams, written by libgsf.
inline Bytes CompoundDocument(const std::vector<std::pair<std::string, Bytes>>& streams)
{
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* storage = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* stream = gsf_outfile_new_child(storage, name.c_str(), FALSE);
        gsf_output_write(stream, bytes.size(), bytes.data());
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    gsf_output_close(GSF_OUTPUT(storage));
    g_object_unref(storage);
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    const Bytes document(data, data + gsf_output_size(memory));
    g_object_unref(memory);
    return document;
}

} // namespace QV::Test
