/*
 * Checks that the contact sheet's format page remembers its loader in a settings section of its
 * own. A capture loader is stored first, then the page is created twice in a temporary
 * configuration: the first must ignore the capture's choice, the second must start from what the
 * first one applied.
 */
#include "tools/wx/tool_contact_sheet_format.h"

#include <gtest/gtest.h>

#include <wx/bmpcbox.h>
#include <wx/frame.h>

#include "base/application.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "ui/writable_formats.h"

namespace {

using namespace QV;
namespace fx = QV::Test;

// Opens the settings afresh for reading, so it sees what was really stored. A missing section or
// value gives an empty string.
std::wstring StoredLoader(const wchar_t* section)
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    std::wstring key;
    if (archive.IsOpen() && archive.StartReadSection(section))
        archive.ReadString(L"Loader", key);
    return key;
}

TEST(CToolContactSheetFormat, KeepsItsChoiceApartFromTheCaptures)
{
    fx::TempFolder folder;
    fx::ScopedEnv configHome("XDG_CONFIG_HOME", folder.path.string());
    fx::WritableFormats formats;
    {
        // The block closes the archive before the page opens the settings itself.
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        archive.StartWriteSection(L"Capture");
        archive.WriteString(L"Loader", L"png");
        archive.EndWriteSection();
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "contact sheet");
    {
        // The frame owns the page once it is created, so nothing deletes it here.
        auto* page = new CToolContactSheetFormat(formats.registry);
        ASSERT_TRUE(page->Create(frame));
        EXPECT_EQ(page->GetLoaderCombo()->GetSelection(), 0) << "the captures' choice is not this page's";
        page->GetLoaderCombo()->SetSelection(1);
        // Setting a selection in code sends no event, so the handler is called by hand.
        page->OnLoaderChanged();
        EXPECT_TRUE(page->Apply());
    }
    EXPECT_EQ(StoredLoader(L"ContactSheet"), L"png");
    {
        auto* page = new CToolContactSheetFormat(formats.registry);
        ASSERT_TRUE(page->Create(frame));
        EXPECT_EQ(page->GetLoaderCombo()->GetSelection(), 1);
        page->GetLoaderCombo()->SetSelection(0);
        page->OnLoaderChanged();
        page->Apply();
    }
    EXPECT_EQ(StoredLoader(L"ContactSheet"), L"JPG");
    // Neither Apply may have touched the section written at the start.
    EXPECT_EQ(StoredLoader(L"Capture"), L"png");
    frame->Destroy();
}

} // namespace
