/* Makes resources/binary/IMAGE/101.jpg, the program's sample image: a 240 x 304
 * JFIF picture (3 components) at 72 dots per inch with an IPTC block in an
 * APP13 segment. The density is the one the program writes for an image of
 * unknown resolution, so that saving the image gives back the same file (the
 * self-test compares them).
 * Build and run once by hand: cc make_sample_image.c -ljpeg -lm && ./a.out 101.jpg */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

enum { kWidth = 240, kHeight = 304 };

static size_t AddDataset(unsigned char* out, unsigned char dataset, const char* value, size_t length)
{
    out[0] = 0x1C;
    out[1] = 2;
    out[2] = dataset;
    out[3] = (unsigned char)(length >> 8);
    out[4] = (unsigned char)length;
    memcpy(out + 5, value, length);
    return 5 + length;
}

/* "Photoshop 3.0", one 8BIM resource 0x0404 with an empty name, the IIM records. */
static size_t MakeApp13(unsigned char* out)
{
    unsigned char iim[256];
    size_t n = 0;
    n += AddDataset(iim + n, 0, "\0\4", 2);
    n += AddDataset(iim + n, 5, "Sample", 6);
    n += AddDataset(iim + n, 25, "Quorvandale", 11);
    n += AddDataset(iim + n, 25, "sample", 6);
    n += AddDataset(iim + n, 120, "Quorvandale sample image", 24);

    size_t at = 0;
    memcpy(out, "Photoshop 3.0", 14);
    at += 14;
    memcpy(out + at, "8BIM\x04\x04\0\0", 8);
    at += 8;
    out[at++] = (unsigned char)(n >> 24);
    out[at++] = (unsigned char)(n >> 16);
    out[at++] = (unsigned char)(n >> 8);
    out[at++] = (unsigned char)n;
    memcpy(out + at, iim, n);
    at += n;
    if (n % 2 != 0)
        out[at++] = 0;
    return at;
}

/* A sky, a sun and two hills. */
static void Pixel(int x, int y, JSAMPLE* rgb)
{
    double r = 90 + 100.0 * y / kHeight, g = 150 + 70.0 * y / kHeight, b = 235;
    const double sunX = 170, sunY = 70;
    if (hypot(x - sunX, y - sunY) < 28) {
        r = 255; g = 214; b = 80;
    }
    const double far = 190 + 25 * sin(x / 30.0), near = 235 + 18 * sin(x / 45.0 + 2);
    if (y > far) {
        r = 70; g = 130; b = 80;
    }
    if (y > near) {
        r = 40 + (y - near) / 3; g = 100; b = 45;
    }
    rgb[0] = (JSAMPLE)r;
    rgb[1] = (JSAMPLE)g;
    rgb[2] = (JSAMPLE)b;
}

int main(int argc, char** argv)
{
    FILE* file = fopen(argc > 1 ? argv[1] : "101.jpg", "wb");
    if (file == NULL)
        return 1;
    struct jpeg_compress_struct cinfo;
    struct jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = 72;
    cinfo.Y_density = 72;
    jpeg_start_compress(&cinfo, TRUE);

    unsigned char app13[512];
    jpeg_write_marker(&cinfo, JPEG_APP0 + 13, app13, (unsigned)MakeApp13(app13));

    JSAMPLE row[kWidth * 3];
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < kWidth; ++x)
            Pixel(x, (int)cinfo.next_scanline, row + 3 * x);
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return fclose(file) == 0 ? 0 : 1;
}
