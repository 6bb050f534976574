// A folder of files on disk opened as the open folder of a folder document,
// with the format registry the tools use and the settings kept in a folder of
// the test's own: what a batch tool runs over; and the rows a run left.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "folder/folder.h"
#include "folder/folder_state.h"
#include "formats/fixture_bytes.h"
#include "formats/image_loader_registry.h"
#include "platform/text.h"
#include "tools/tool_wizard.h"

namespace QV::Test {

class ToolFolderFixture : public ::testing::Test {
protected:
    // Opens `files` (sorted by name) as the open folder and selects the named items.
    void OpenFiles(const std::vector<std::string>& selected = {})
    {
        ASSERT_TRUE(state.OpenFolderPath(files.Wide("")));
        const RefPtr<Folder> folder = state.GetFolder();
        folder->Sort(0, true);
        for (const auto& name : selected) {
            const int index = folder->FindItem(Platform::FileNameToWide(name));
            ASSERT_GE(index, 0) << name;
            folder->SetItemFlags(index, 0, FolderItem::Selected);
        }
    }

    void Write(const std::string& name, const Bytes& bytes)
    {
        const auto path = files.path / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // The files below `folder` (relative paths, sorted), folders left out.
    static std::vector<std::string> FilesBelow(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (!entry.is_directory())
                names.push_back(std::filesystem::relative(entry.path(), folder).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The wizard's rows as "<name>: <message>", " (failed)" after a failed one.
    static std::vector<std::wstring> Rows(const CToolWizardBase& tool)
    {
        std::vector<std::wstring> rows;
        for (const auto& item : tool.GetItems())
            rows.push_back(item->name + L": " + item->message + (item->failed ? L" (failed)" : L""));
        return rows;
    }

    TempFolder settings;
    ScopedEnv configHome{"XDG_CONFIG_HOME", settings.path.string()};
    TempFolder files;
    FolderState state;
};

// The program's formats, made once for the test program (FreeImage's are
// asked of the helper process).
inline const ImageLoaderRegistry& BuiltInFormats()
{
    static const std::unique_ptr<ImageLoaderRegistry> registry = std::make_unique<ImageLoaderRegistry>();
    return *registry;
}

} // namespace QV::Test
