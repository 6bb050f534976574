// Pictures of windows under test, written as PNG files into the folder that
// QV_SCREENSHOT_DIR names, for a person to look at; nothing is written when
// it is not set. Toolkit thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/window.h>

#include "base/wx/window_picture.h"

namespace QV::Test {

// The folder to write into; null when pictures are not wanted.
inline const char* ScreenshotFolder() { return std::getenv("QV_SCREENSHOT_DIR"); }

// The window's client area as the window draws it. The window is drawn even
// when no picture is wanted, so that a window that cannot draw itself fails
// the test in every run.
inline void SaveScreenshot(wxWindow& window, const char* name)
{
    const wxSize size = window.GetClientSize();
    std::vector<uint32_t> pixels(static_cast<std::size_t>(size.GetWidth()) * size.GetHeight(), 0xFF00FF);
    ASSERT_TRUE(QV::PrintWindowClient(window, pixels.data(), size.GetWidth(), size.GetHeight(), size.GetWidth()))
        << name;
    const char* folder = ScreenshotFolder();
    if (folder == nullptr)
        return;
    wxInitAllImageHandlers();
    wxImage picture(size);
    for (int y = 0; y < size.GetHeight(); ++y)
        for (int x = 0; x < size.GetWidth(); ++x) {
            const uint32_t p = pixels[static_cast<std::size_t>(y) * size.GetWidth() + x];
            picture.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    EXPECT_TRUE(picture.SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG)) << name;
}

// The whole virtual display, for windows that do not draw into our pixels
// (the desktop's own dialogs).
inline void SaveScreenScreenshot(const char* name)
{
    const char* folder = ScreenshotFolder();
    if (folder == nullptr)
        return;
    const std::string command = std::string("import -window root '") + folder + "/" + name + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace QV::Test
