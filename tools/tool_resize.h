// The resize tool: many image files scaled with the resize filter's settings
// and written in the format each was read in, over the source or into an
// alternate folder. Its settings are exactly the filter's eight values, in the
// key "ResizeWizard" at the top of the settings store; the input, recursion
// and output choices start afresh on every run. Its page is
// tools/wx/tool_resize_page.h.
#pragma once

#include <string>

#include "base/property_archive.h"
#include "formats/load_any.h"
#include "imaging/filters/filter_resize.h"
#include "tools/tool_wizard.h"

class CToolResize : public QV::CToolWizard<CToolResize> {
public:
    static constexpr unsigned kTitleId = 463;
    static constexpr unsigned kDescriptionId = 464;
    static constexpr unsigned kIntroId = 465;
    static constexpr unsigned kAboutId = 466;
    static constexpr unsigned kCompleteId = 467;
    static constexpr DWORD kHelpContextId = 131253;

    // The folder document and the registry outlive the tool. The options
    // start as the filter's, with the program's default resolution.
    CToolResize(FolderState& folderState, const ImageLoaderRegistry& registry);

    static std::wstring GetSection() { return L"ResizeWizard"; }

    void Read(QV::IPropertyArchive& archive) { m_options.Read(archive); }
    void Write(QV::IPropertyArchive& archive) const { m_options.Write(archive); }

    // What the page edits and the run uses.
    CFilterResize& GetOptions() { return m_options; }

    // With Overwrite each result replaces its source once it reads back;
    // else it is a new file in the alternate folder (which the walk never
    // enters), taking a numbered name when its own is held.
    void Process(QV::IStatus& status) { ProcessToOutput(status); }
    // Results over the sources make no folders.
    bool ProcessFolder(QV::Folder& folder, QV::IStatus& status) { return ProcessSubFolder(folder, status, !Overwrite); }
    bool ProcessFile(QV::FolderItem& item, QV::IStatus& status);

private:
    // An image of that size is no larger than the options' size for it.
    bool FitsAlready(SIZE fullSize) const;
    // Writes the result (or, with `copyOf`, that file's own bytes) to a new
    // file at `target` or over the source, with the permission bits and group
    // of `source`; the row says what went wrong.
    void WriteResult(const std::wstring& format, const QV::Image& result, const std::wstring& copyOf,
                     const std::wstring& source, const std::wstring& target, QV::IStatus& status);

    CLoadAny m_loadAny;
    CFilterResize m_options;
};
