/* Makes the skinned caption's bitmaps in resources/binary/BITMAP: 189.bmp, the
 * caption background (32 x 28: a dark gradient with 3-pixel end caps that the
 * caption stretches between), and 187.bmp / 188.bmp, the caption-button glyphs
 * (four 12 x 12 glyphs side by side: minimise, maximise, restore, close) in
 * grey and in white, on magenta (0xFF00FF), the colour that stays transparent.
 * 24-bit BMP files; the program drops the file header as a resource compiler does.
 * Build and run once by hand: cc make_caption_bitmaps.c && ./a.out <resources/binary/BITMAP> */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kGlyph = 12, kGlyphs = 4, kCaptionWidth = 32, kCaptionHeight = 28 };

typedef struct {
    int width, height;
    unsigned char* rgb; /* top-down, 3 bytes a pixel: red, green, blue */
} Picture;

static Picture NewPicture(int width, int height, unsigned colour)
{
    Picture p = {width, height, malloc((size_t)width * height * 3)};
    for (int i = 0; i < width * height; ++i) {
        p.rgb[i * 3] = (unsigned char)(colour >> 16);
        p.rgb[i * 3 + 1] = (unsigned char)(colour >> 8);
        p.rgb[i * 3 + 2] = (unsigned char)colour;
    }
    return p;
}

static void Put(Picture* p, int x, int y, unsigned colour)
{
    if (x < 0 || y < 0 || x >= p->width || y >= p->height)
        return;
    unsigned char* px = p->rgb + ((size_t)y * p->width + x) * 3;
    px[0] = (unsigned char)(colour >> 16);
    px[1] = (unsigned char)(colour >> 8);
    px[2] = (unsigned char)colour;
}

static void Box(Picture* p, int left, int top, int right, int bottom, unsigned colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Put(p, x, y, colour);
}

/* An outline with a two-pixel top edge, as window glyphs draw a frame's title bar. */
static void Frame(Picture* p, int left, int top, int right, int bottom, unsigned colour)
{
    Box(p, left, top, right, top + 2, colour);
    Box(p, left, bottom - 1, right, bottom, colour);
    Box(p, left, top, left + 1, bottom, colour);
    Box(p, right - 1, top, right, bottom, colour);
}

static void Glyphs(Picture* p, unsigned colour)
{
    /* 0 minimise: a bar along the bottom. */
    Box(p, 2, 8, 10, 10, colour);
    /* 1 maximise: a whole frame. */
    Frame(p, kGlyph + 1, 1, kGlyph + 11, 11, colour);
    /* 2 restore: a frame in front of another. */
    Frame(p, 2 * kGlyph + 4, 1, 2 * kGlyph + 11, 7, colour);
    Box(p, 2 * kGlyph + 1, 4, 2 * kGlyph + 8, 11, 0xFF00FF);
    Frame(p, 2 * kGlyph + 1, 4, 2 * kGlyph + 8, 11, colour);
    /* 3 close: a cross two pixels thick. */
    for (int i = 1; i < 11; ++i) {
        Put(p, 3 * kGlyph + i, i, colour);
        Put(p, 3 * kGlyph + i + 1, i, colour);
        Put(p, 3 * kGlyph + 11 - i, i, colour);
        Put(p, 3 * kGlyph + 10 - i, i, colour);
    }
}

static void Caption(Picture* p)
{
    for (int y = 0; y < kCaptionHeight; ++y) {
        const unsigned v = 0x58 - (unsigned)(y * 0x48 / (kCaptionHeight - 1));
        const unsigned grey = v << 16 | v << 8 | v;
        const unsigned cap = (v + 0x18) << 16 | (v + 0x18) << 8 | (v + 0x18);
        Box(p, 0, y, kCaptionWidth, y + 1, grey);
        /* The caps: a black outer column and a lighter bevel. */
        Box(p, 1, y, 3, y + 1, cap);
        Box(p, kCaptionWidth - 3, y, kCaptionWidth - 1, y + 1, cap);
        Put(p, 0, y, 0);
        Put(p, kCaptionWidth - 1, y, 0);
    }
    Box(p, 1, 0, kCaptionWidth - 1, 1, 0x808080);
}

static void Write(const Picture* p, const char* folder, const char* name)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    FILE* f = fopen(path, "wb");
    if (!f) {
        perror(path);
        exit(1);
    }
    const unsigned stride = ((unsigned)p->width * 3 + 3) & ~3u;
    const unsigned bits = stride * (unsigned)p->height;
    unsigned char header[54] = {'B', 'M'};
    const unsigned fields[][2] = {{2, 54 + bits}, {10, 54},  {14, 40}, {18, (unsigned)p->width},
                                  {22, (unsigned)p->height}, {26, 1 | 24 << 16}, {34, bits}};
    for (size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i)
        for (int b = 0; b < 4; ++b)
            header[fields[i][0] + b] = (unsigned char)(fields[i][1] >> (8 * b));
    fwrite(header, 1, sizeof header, f);
    unsigned char* row = calloc(stride, 1);
    for (int y = p->height - 1; y >= 0; --y) {
        for (int x = 0; x < p->width; ++x) {
            const unsigned char* px = p->rgb + ((size_t)y * p->width + x) * 3;
            row[x * 3] = px[2];
            row[x * 3 + 1] = px[1];
            row[x * 3 + 2] = px[0];
        }
        fwrite(row, 1, stride, f);
    }
    free(row);
    fclose(f);
}

int main(int argc, char** argv)
{
    const char* folder = argc > 1 ? argv[1] : ".";
    Picture normal = NewPicture(kGlyph * kGlyphs, kGlyph, 0xFF00FF);
    Glyphs(&normal, 0xB0B0B0);
    Write(&normal, folder, "187.bmp");
    Picture hot = NewPicture(kGlyph * kGlyphs, kGlyph, 0xFF00FF);
    Glyphs(&hot, 0xFFFFFF);
    Write(&hot, folder, "188.bmp");
    Picture caption = NewPicture(kCaptionWidth, kCaptionHeight, 0);
    Caption(&caption);
    Write(&caption, folder, "189.bmp");
    return 0;
}
