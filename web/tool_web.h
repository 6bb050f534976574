// The web gallery writer: the batch wizard "Create Web Page Wizard" that
// writes the gallery of the open folder to disk. The folder-writing loop of
// CWebPage hands it each page, thumbnail and file (it is the loop's
// CGalleryClient), and it gives the loop the relative addresses between the
// files it writes (it is the written gallery's address policy). Pages are
// written in UTF-8, thumbnails in the chosen format at ThumbCX x ThumbCY,
// the pictures copied beside the index pages (when the gallery is written
// into the open folder itself, a picture is never renamed: one whose name is
// not its web name is copied under that, and a hidden record of the files it
// wrote lets a later run replace them and leave them out of its pictures;
// there a file of the user's keeps its name, and the index takes a free one).
// Every file is written through a temporary file, so that it is whole under
// its name or not there; one that cannot be written is a failed row with the
// system's reason (its picture's row, or for a page written after them a row
// of its own), and the run goes on. A page whose picture could not be brought
// stays, since the index links it, and its row names it as showing none. Its options live in the key
// "CreateWebPageWizard" at the top of the settings store, the gallery
// settings in its sub-section "Options". Its pages are
// web/wx/tool_web_pages.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/referenced.h"
#include "formats/image_loader.h"
#include "tools/tool_wizard.h"
#include "web/gallery_address_policy.h"
#include "web/gallery_client.h"
#include "web/gallery_record.h"
#include "web/template_sets.h"
#include "web/web_page.h"

namespace QV {
class ThumbnailCache;
struct SortChoiceEntry;
} // namespace QV

class CToolWeb : public QV::CToolWizard<CToolWeb>, public CAddressPolicyGallery, public CGalleryClient {
public:
    static constexpr unsigned kTitleId = 524;
    static constexpr unsigned kDescriptionId = 525;
    static constexpr unsigned kIntroId = 526;
    static constexpr unsigned kAboutId = 522;
    static constexpr unsigned kCompleteId = 527;
    static constexpr unsigned kShowOutputId = 528;
    static constexpr DWORD kHelpContextId = 131083;
    // The file a CD's AutoRun opens the gallery with, shipped beside the sets.
    static constexpr const wchar_t* kAutoRunIcon = L"qv.ico";
    // A launcher for the AutoRun file: none is shipped, it is copied when present.
    static constexpr const wchar_t* kAutoRunLauncher = L"Start.exe";

    // Over the open folder of the folder document, the formats and the
    // thumbnail cache (null: none) with a copy of the gallery settings; the
    // sets are read from `templatesFolder`. All outlive the tool.
    CToolWeb(FolderState& folderState, const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache,
             const CWebSettings& settings, std::wstring templatesFolder = QV::GetTemplatesFolder());
    ~CToolWeb() override;

    // The sides a thumbnail box may have, in pixels: a smaller thumbnail shows
    // nothing, and every picture's decode takes side x side x 24 bytes.
    static constexpr LONG kSmallestThumbnail = 16;
    static constexpr LONG kLargestThumbnail = 1024;
    static bool IsThumbnailSide(LONG side) { return side >= kSmallestThumbnail && side <= kLargestThumbnail; }
    // What the thumbnail page says of a side outside them.
    static std::wstring ThumbnailSizeRefusal();

    static std::wstring GetSection() { return L"CreateWebPageWizard"; }
    static std::wstring GetShowOutputText();

    // "Recurse", "OutputFile", "FileExt", "OutputFolder", "Home", "ThumbCX",
    // "ThumbCY", "Type" and the eight flags; a missing value, or a thumbnail
    // side out of bounds, leaves its member.
    void Read(QV::IPropertyArchive& archive);
    // Every option, then the gallery settings in the sub-section "Options".
    void Write(QV::IPropertyArchive& archive) const;

    // The summary the output page composes for About to Process.
    std::wstring GetAboutText() const { return m_about; }
    void ComposeAboutText();

    // The formats thumbnails can be written in: those the registry writes
    // that web pages show, in the registry's order.
    std::vector<QV::IImageLoaderFactory*> GetThumbnailFormats() const;
    // The position of the format whose default extension is Type (any case)
    // among them; -1 when none is.
    int FindThumbnailFormat(const std::vector<QV::IImageLoaderFactory*>& formats) const;
    // Thumbnails are written in this format from now on: Type becomes its
    // default extension; a new loader, with the options stored for the format
    // under the settings key's section "Loader", replaces one of another format.
    void SetThumbnailFormat(QV::IImageLoaderFactory* format);
    QV::IImageLoaderFactory* GetThumbnailFormat() const { return m_thumbnailFormat; }
    QV::IImageLoader* GetThumbnailLoader() const { return m_thumbnailLoader.get(); }

    // The extension of the pages as typed: a '.' put in front unless it
    // starts with one (nothing typed gives ".").
    static std::wstring PageExtension(const std::wstring& text);
    // The orders the advanced options offer, by their texts.
    static std::vector<QV::SortChoiceEntry> GetSortEntries();

    // The folder the files of the folder being written go to: OutputFolder
    // and the names of the folders entered below the open one, each in lower
    // case and web-safe as the options say.
    std::wstring BuildOutputFolder() const;
    // A file of the folder being written: its name, with `extension` when
    // that is not empty, in lower case and web-safe as the options say.
    std::wstring MakeOutputPath(const std::wstring& name, const std::wstring& extension) const;
    // The folder being written and its auxiliary folder (with AuxFolder):
    // false, after the error box naming the folder that could not be made.
    bool CreateOutputFolders() const;
    // The auxiliary folder's name on disk, as the addresses name it.
    std::wstring AuxiliaryFolderOnDisk() const;

    // The whole run: the gallery of the open folder, and of its sub-folders
    // with Recurse.
    void Process(QV::IStatus& status);
    // After the wizard was finished: the entry page opened when the user
    // asked for it, and the AutoRun files written (a box tells those that
    // could not be, with the reason).
    void Finish(bool showOutput);
    void OnWizardFinished() { Finish(GetShowOutput()); }

    // CGalleryClient
    bool BeginFolder(bool hasFrameHost) override;
    bool EnterFolder(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status) override;
    bool CopyFile(const std::wstring& source, int flag, std::wstring& failure) override;
    bool WriteFrameHost(const std::wstring& folderPath, const std::wstring& page, QV::IStatus& status) override;
    bool WriteIndexPage(const std::wstring& folderPath, int pageNumber, const std::wstring& page,
                        QV::IStatus& status) override;
    bool WriteImagePage(const std::wstring& folderPath, const std::wstring& name, bool isFolder,
                        const std::wstring& page, QV::IStatus& status) override;
    bool CopyPicture(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status) override;
    bool WriteThumbnail(CLoadAny& loader, const std::wstring& folderPath, const std::wstring& name,
                        COLORREF background, QV::IStatus& status) override;

    std::wstring OutputFolder;
    bool AutoRun = false;
    bool Sharpen = true;

protected:
    // The address policy's questions, answered from the wizard's options
    // (whose Recurse and SelectedOnly these names hide here).
    const std::vector<std::wstring>& RelativeFolderPath() const override { return GetRelativePath(); }
    bool Recurse() const override { return CToolWizardBase::Recurse; }
    bool SelectedOnly() const override { return CToolWizardBase::SelectedOnly; }
    // The folders the run writes into, and the auxiliary folders it makes
    // among the pictures: the walk enters neither.
    bool IsOutputFolder(const std::wstring& path) const override;
    // A page, thumbnail or file of the set that this run wrote, or that an
    // earlier run wrote into the output folder and that is still as it left
    // it (its record says so).
    bool IsGalleryFile(const std::wstring& path) const override;
    // The index page's name, or the first free numbered one where a file of
    // the user's holds it (HeldByUser), the same all through a run.
    std::wstring FreeIndexName(const std::vector<std::wstring>& folders, const std::wstring& name) const override;

private:
    // Writes a file's content into the temporary output; false, or an
    // exception, when it could not (a reason given through the status).
    using Fill = std::function<bool(QV::CFileTemp& output, QV::IStatus& status)>;
    // Writes the gallery's file at `path` through a temporary file that takes
    // the name only once it is whole, and notes it as the gallery's. A file
    // already there is replaced only as PrepareTarget allows. Empty when the
    // file is in place; else the row's text: why the file there was kept, or
    // `failure` and the reason (the system's for a refused write).
    std::wstring WriteGalleryFile(const std::wstring& path, const std::wstring& failure, const Fill& fill,
                                  QV::IStatus& status);
    // The current row, of the item `item` (its full path), fails with `text`:
    // after the text of another of its files that failed.
    void ItemFailed(const std::wstring& item, const std::wstring& text, QV::IStatus& status);
    // The current row, of the item `item`, tells `text` of it: as its message,
    // or after its failures when it has failed.
    void ItemNoted(const std::wstring& item, const std::wstring& text, QV::IStatus& status);
    // Clears the way for the gallery's file at `path`: true when nothing is
    // there, or what is there may be replaced: not a file this run wrote (two
    // names of the gallery that come out alike), nor, among the pictures the
    // run reads, one that an earlier run did not write there. A link or
    // another name of a file there is removed, so that the write never lands
    // in what it leads to. False, with the status's error saying why, when it
    // stays.
    bool PrepareTarget(const std::wstring& path, QV::IStatus& status);
    // Whether the file at `path` is one of the user's that the gallery keeps:
    // among the pictures, neither written by this run nor recorded as an
    // earlier run's (a link there always).
    bool HeldByUser(const std::wstring& path) const;
    // A file of the gallery as its row names it: below OutputFolder, so that
    // the reason after it still shows in the row.
    std::wstring ShownPath(const std::wstring& path) const;
    // OutputFolder and the names below the top folder of `names` (named as
    // the relative folder path names them), finished as the options say.
    std::wstring OutputFolderOf(const std::vector<std::wstring>& names) const;
    // Whether `path` lies among the pictures the run reads (the open folder
    // and the folders below it that are not the gallery's own).
    bool AmongThePictures(const std::wstring& path) const;
    // The file at `path` is the gallery's own: recorded with its content, so
    // that a later run may replace it and leaves it out of the walk.
    void NoteGalleryFile(const std::wstring& path);
    // Writes the record of the gallery's own files into the output folder,
    // unless a file of the user's holds its name.
    void SaveGalleryRecord();
    // With AuxFolder, the auxiliary folder of the folder being written, when
    // it lies among the pictures: the walk never enters it.
    void NoteAuxiliaryFolder();
    // Writes UTF-8 text to the gallery's file at `path` (WriteGalleryFile).
    std::wstring WriteUtf8(const std::wstring& path, const std::wstring& text, const std::wstring& failure,
                           QV::IStatus& status);
    // A folder or file name of the gallery as its addresses name it.
    std::wstring FinishName(std::wstring name) const;
    // `path` placed in the auxiliary folder of its folder when AuxFolder is on.
    std::wstring InAuxiliaryFolder(const std::wstring& path) const;
    // Writes a page's text in UTF-8 (an index page, the frame host); when
    // it cannot, a failed row of its own says why.
    bool WritePage(const std::wstring& path, const std::wstring& text, const std::wstring& failure,
                   QV::IStatus& status);
    // Copies a file to `target` (WriteGalleryFile); empty when it is there,
    // else the row's text.
    std::wstring CopyOver(const std::wstring& source, const std::wstring& target, QV::IStatus& status);
    // The picture of an image page beside the index pages: copied, unless it
    // is there already under its name in the gallery (written into its own
    // folder, a picture whose name cannot serve as an address is copied
    // under its web name, and the row says so). Empty, or the row's text.
    std::wstring BringPicture(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status);

    CWebPage m_webPage;
    QV::IImageLoaderFactory* m_thumbnailFormat = nullptr;
    QV::RefPtr<QV::IImageLoader> m_thumbnailLoader;
    std::wstring m_about;
    // The gallery is written into the open folder itself, however the
    // output folder names it.
    bool m_outputIsSource = false;
    // The open folder's path while the run goes on.
    std::wstring m_openFolder;
    // The auxiliary folders made among the pictures.
    std::vector<std::wstring> m_auxiliaryFolders;
    // The gallery's own files in the output folder: those of an earlier run
    // still as it wrote them (read from its record at the start), and this run's.
    CGalleryRecord m_galleryRecord;
    // The names the index pages take, by the path of the name they would have.
    mutable std::map<std::wstring, std::wstring> m_indexNames;
    // The item whose files failed last, and the texts of its row.
    std::wstring m_failedItem;
    std::wstring m_itemFailures;
};
