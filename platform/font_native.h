// The Pango half of a font object; seen only by the font and the text canvas.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include "platform/font.h"

struct QV::Platform::Font::Native {
    PangoFontDescription* description = nullptr;
    bool underline = false;
    bool strikeOut = false;
    double escapementDegrees = 0;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;

    ~Native()
    {
        if (description != nullptr)
            pango_font_description_free(description);
    }
};
