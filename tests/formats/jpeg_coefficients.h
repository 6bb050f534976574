// libjpeg's coefficient reader's view of a JPEG file, for tests that check
// that a file was rewritten without recompression.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "formats/fixture_bytes.h"
#include "formats/jpeg_test_file.h"

namespace QV::Test {

// libjpeg's coefficient reader's view of a file: its size, its coding, and
// every block of every component in order.
struct Coefficients {
    int width = 0;
    int height = 0;
    bool progressive = false;
    bool arithmetic = false;
    std::vector<std::vector<JCOEF>> components;
};

inline Coefficients ReadCoefficients(const Bytes& file)
{
    // The destructor frees the codec on both ways out of the function: error_exit throws, so a
    // damaged file leaves through an exception, and the memory libjpeg allocated goes with the
    // codec.
    struct Decompressor {
        jpeg_decompress_struct codec{};
        jpeg_error_mgr errors{};
        Decompressor()
        {
            // jpeg_std_error fills in the whole table, so error_exit is replaced after it, and
            // both stand before jpeg_create_decompress, which may already report an error.
            codec.err = jpeg_std_error(&errors);
            errors.error_exit = QV::Test::ThrowJpegLibraryError;
            jpeg_create_decompress(&codec);
        }
        ~Decompressor() { jpeg_destroy_decompress(&codec); }
    } d;
    jpeg_mem_src(&d.codec, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&d.codec, TRUE);
    // Decodes the quantised coefficients without turning them into pixels. The arrays belong to
    // the codec, so the blocks are copied out before it finishes.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d.codec);
    Coefficients result;
    result.width = static_cast<int>(d.codec.image_width);
    result.height = static_cast<int>(d.codec.image_height);
    result.progressive = d.codec.progressive_mode;
    result.arithmetic = d.codec.arith_code;
    for (int c = 0; c < d.codec.num_components; ++c) {
        const jpeg_component_info& component = d.codec.comp_info[c];
        std::vector<JCOEF>& blocks = result.components.emplace_back();
        // Counts real blocks, not the padding that fills up the last MCU: luminance sampled 2x2 in
        // an image 20 pixels wide has 3 blocks a row here, though libjpeg stores 4.
        for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
            JBLOCKARRAY line = (*d.codec.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d.codec), arrays[c],
                                                                  row, 1, FALSE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x)
                blocks.insert(blocks.end(), line[0][x], line[0][x] + DCTSIZE2);
        }
    }
    jpeg_finish_decompress(&d.codec);
    return result;
}

inline void ExpectSameCoefficients(const Bytes& ours, const Bytes& theirs)
{
    // Progressive and arithmetic coding stay out of the comparison, because they change how the
    // coefficients are coded, not their values.
    const Coefficients a = ReadCoefficients(ours);
    const Coefficients b = ReadCoefficients(theirs);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.components == b.components) << "the coefficients differ";
}

} // namespace QV::Test
