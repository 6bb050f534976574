// What the settings-dialog tests share: the dialogs installed as at start-up,
// settings kept in a temporary settings folder, and one run of a filter's
// settings as the filter command makes it (read the section, show the dialog,
// write the section only after OK).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "imaging/filters/filter_settings_dialogs.h"
#include "imaging/image.h"
#include "imaging/wx/filter_settings_dialogs_wx.h"
#include "imaging/wx/system_appearance.h"
#include "tests/base/file_fixtures.h"
#include "tests/base/scoped_env.h"
#include "tests/imaging/heap_balance.h"

namespace QV::Test {

class FilterPageTest : public HeapBalanced {
protected:
    void SetUp() override
    {
        HeapBalanced::SetUp();
        RefreshRenderColors();
        InstallWxFilterSettingsDialogs();
    }
    void TearDown() override
    {
        InstallFilterSettingsDialogs(FilterSettingsDialogs{});
        HeapBalanced::TearDown();
    }

    template <typename Filter>
    static void Store(const Filter& filter)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(filter.GetKey()));
        filter.Write(archive);
        archive.EndWriteSection();
    }
    template <typename Filter>
    static Filter Stored()
    {
        Filter filter;
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
        if (archive.IsOpen() && archive.StartReadSection(filter.GetKey())) {
            filter.Read(archive);
            archive.EndReadSection();
        }
        return filter;
    }
    // The filter command's steps around the dialog: the answer of the dialog.
    template <typename Filter>
    static bool RunSettings(const Image& image)
    {
        Filter filter = Stored<Filter>();
        filter.rect = image.GetBoundingRect();  // no selection
        filter.hasRect = true;
        if (!filter.DisplaySettingsDialog(image))
            return false;
        Store(filter);
        return true;
    }
    // The size of the page's preview: what its filter made of the picture.
    template <typename Page>
    static SIZE PreviewSize(Page& page)
    {
        const RECT r = page.GetWorker().GetResult().GetBoundingRect();
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    TempFolder folder;
    ScopedEnv configHome{"XDG_CONFIG_HOME", folder.Native("config")};
};

} // namespace QV::Test
