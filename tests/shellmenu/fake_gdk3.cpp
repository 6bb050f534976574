// Stands in for GTK 3's GDK (libgdk-3.so.0), found through LD_LIBRARY_PATH
// when tests run the helper: its display's bell appends a line to the file
// that CORVEXMENU_TEST_BEEPS names.
#include <cstdio>
#include <cstdlib>

extern "C" {

int gdk_init_check(int*, char***)
{
    return 1;
}

void* gdk_display_get_default()
{
    static int display;
    return &display;
}

void gdk_display_beep(void*)
{
    const char* beeps = std::getenv("CORVEXMENU_TEST_BEEPS");
    if (beeps == nullptr)
        return;
    if (std::FILE* file = std::fopen(beeps, "a")) {
        std::fputs("beep\n", file);
        std::fclose(file);
    }
}

void gdk_display_flush(void*)
{
}

} // extern "C"
