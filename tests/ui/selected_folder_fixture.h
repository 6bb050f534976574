// A temporary folder of files opened as a folder model, with some items
// selected, and the settings kept in a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "base/status.h"
#include "folder/folder.h"

namespace QV::Test {

// Records what a job reports per item.
class RecordingStatus : public IStatus {
public:
    void SetItemText(const std::wstring& text) override { texts.push_back(text); }
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring& text) override { errors.push_back(text); }
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override { return cancelled; }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}

    std::vector<std::wstring> texts;
    std::vector<std::wstring> errors;
    bool cancelled = false;
};

class SelectedFolderFixture : public ::testing::Test {
protected:
    // Lists the folder (sorted by name) and selects the named items.
    RefPtr<Folder> Open(const std::vector<std::string>& selected)
    {
        RefPtr<Folder> folder(new RefObj<Folder>());
        EXPECT_TRUE(folder->OpenPath(files.Wide("")));
        folder->Sort(0, true);
        for (const auto& name : selected) {
            const int index = folder->FindItem(Platform::FileNameToWide(name));
            EXPECT_GE(index, 0) << name;
            folder->SetItemFlags(index, 0, FolderItem::Selected);
        }
        return folder;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(files.path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder settings;
    ScopedEnv configHome{"XDG_CONFIG_HOME", settings.path.string()};
    TempFolder files;
};

} // namespace QV::Test
