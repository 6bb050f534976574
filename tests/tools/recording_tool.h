// A batch tool for tests of the wizard: it records the files handed to it
// (with the sub-folders it is in), can ask for a cancel or run a step while it
// handles a file, and keeps one setting of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tools/tool_wizard.h"

namespace QV::Test {

class RecordingTool : public CToolWizard<RecordingTool> {
public:
    using CToolWizard::CToolWizard;

    // The resize tool's texts.
    static constexpr unsigned kTitleId = 463;
    static constexpr unsigned kDescriptionId = 464;
    static constexpr unsigned kIntroId = 465;
    static constexpr unsigned kAboutId = 466;
    static constexpr unsigned kCompleteId = 467;
    static constexpr DWORD kHelpContextId = 4242;
    static std::wstring GetShowOutputText() { return showOutputText; }
    static std::wstring GetSection() { return L"RecordingWizard"; }
    void Read(IPropertyArchive& archive) { archive.ReadInt(L"Runs", runs); }
    void Write(IPropertyArchive& archive) const { archive.WriteInt(L"Runs", runs); }
    void OnWizardFinished() { ++finished; }

    void Process(IStatus& status)
    {
        ++runs;
        ProcessFolderItems(status);
    }
    bool ProcessFolder(Folder& folder, IStatus& status) { return ProcessSubFolder(folder, status, makeFolders); }
    bool ProcessFile(FolderItem& item, IStatus& status)
    {
        std::wstring path;
        for (const std::wstring& name : GetRelativePath())
            path += name + L"/";
        handled.push_back(Platform::WideToUtf8(path + item.GetFileName()));
        status.SetItemText(L"done");
        if (item.GetFileName() == failOn)
            ItemDone(L"broken");
        if (item.GetFileName() == cancelOn)
            SetCancelled(true);
        if (onFile)
            onFile(item.GetFileName());
        return true;
    }

    // "Show Output" is offered by the web gallery only; a test may play it.
    static inline std::wstring showOutputText;
    std::vector<std::string> handled;
    std::wstring failOn;
    std::wstring cancelOn;
    std::function<void(const std::wstring& name)> onFile;
    bool makeFolders = false;
    int runs = 0;
    int finished = 0;
};

} // namespace QV::Test
