// The lossless JPEG tool: rewrites JPEG files in place without decoding them,
// mirrored or turned by quarters, reduced to greyscale, with Huffman tables
// made for the file or as progressive JPEG, keeping every segment of the file.
// Each new file replaces its source only once it is whole. Its options live
// in the key "JpegWizard" at the top of the settings store; its pages are
// tools/wx/tool_jpeg_pages.h.
#pragma once

#include <string>

#include "base/property_archive.h"
#include "formats/jpeg/jpeg_transform.h"
#include "tools/tool_wizard.h"

class CToolJpeg : public QV::CToolWizard<CToolJpeg> {
public:
    static constexpr unsigned kTitleId = 483;
    static constexpr unsigned kDescriptionId = 484;
    static constexpr unsigned kIntroId = 485;
    static constexpr unsigned kAboutId = 486;
    static constexpr unsigned kCompleteId = 487;
    static constexpr DWORD kHelpContextId = 131254;

    // The folder document and the registry outlive the tool.
    CToolJpeg(FolderState& folderState, const ImageLoaderRegistry& registry);

    static std::wstring GetSection() { return L"JpegWizard"; }

    // "MirrorLR", "MirrorTB", "Rotate90", "Rotate180", "Rotate270",
    // "GreyScale", "DropEdge", "Optimize", "Progressive", "Recurse"; a missing
    // value leaves its option as it was.
    void Read(QV::IPropertyArchive& archive);
    void Write(QV::IPropertyArchive& archive) const;

    // What the options ask of each file: the first transformation set, in
    // the order MirrorLR, MirrorTB, Rotate90, Rotate180, Rotate270.
    QV::JpegFileTransform GetTransform() const;

    void Process(QV::IStatus& status) { ProcessFolderItems(status); }
    // A sub-folder's files are transformed in place: no folder is made.
    bool ProcessFolder(QV::Folder& folder, QV::IStatus& status) { return ProcessSubFolder(folder, status, false); }
    // False when the file was not rewritten (its row says why) or the run was cancelled.
    bool ProcessFile(QV::FolderItem& item, QV::IStatus& status);

    bool MirrorLR = false;
    bool MirrorTB = false;
    bool Rotate90 = false;
    bool Rotate180 = false;
    bool Rotate270 = false;
    bool DropEdge = false;
    bool Optimize = false;
    bool Progressive = false;
    bool GreyScale = false;
};
