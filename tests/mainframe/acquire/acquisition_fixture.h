// What the scanning and screen-capture tests share: captures and scans
// stored as PNG (which keeps the pixels), and the names a folder holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/application.h"
#include "base/property_archive_registry.h"

namespace QV::Test {

// The format chosen for captures, in the settings the current XDG_CONFIG_HOME holds.
inline void StoreCapturesAsPng()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    EXPECT_TRUE(archive.StartWriteSection(L"Capture"));
    archive.WriteString(L"Loader", L"PNG");
    archive.EndWriteSection();
}

// The names in the folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace QV::Test
