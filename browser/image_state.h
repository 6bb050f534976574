// The document of the image viewer: the one open image, its path and file
// facts, whether it has unsaved edits, the undo records of those edits, what
// is derived from the image (colour histograms, the full frames of an
// animation, a small preview), and the stepping from image to image over the
// open folder or over the slide-show list. Stepping never decodes here: it
// hands CImageLoad requests to the Decode And Scale worker through the main
// window (ICommandHost::DecodeAndScale) and takes the results in OnImageLoaded.
// Windows are reached through IImageStateWindows. One instance, used on the
// user-interface thread only; the checksum that tells a change of the shown
// file's content is read by a worker of its own (ContentChecksumThread).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/delegate.h"
#include "base/file.h"
#include "base/referenced.h"
#include "browser/content_checksum_thread.h"
#include "browser/image_load.h"
#include "browser/slide_show_item.h"
#include "formats/source_encoding.h"
#include "imaging/image.h"
#include "imaging/pixel_operations.h"
#include "imaging/undo.h"
#include "platform/file_handle.h"
#include "platform/win_types.h"

class ICommandHost;
class IFolderItems;
class IStatusHost;
class IWorkerPosts;
class ImageLoaderRegistry;

class ImageState {
public:
    // A new record pushes out the oldest when more than this many are held, so
    // the list never holds more than kUndoLimit + 1 records.
    static constexpr std::size_t kUndoLimit = 10;
    // The preview fits this box.
    static constexpr int kPreviewSize = 160;
    // The largest value of the generator that places shuffled entries.
    static constexpr int kRandomMax = 32767;

    // The roles of the main window the state uses: `commands` queues loads,
    // owns the question boxes and shows the slide-show view; `status` shows
    // the status text; `posts` cancels the load under way (any thread may).
    // `folder` is the open folder's items that stepping walks. All outlive the
    // state.
    ImageState(ICommandHost& commands, IStatusHost& status, IWorkerPosts& posts, IFolderItems& folder,
               const ImageLoaderRegistry& registry);
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;
    ~ImageState();

    // For tests: another list of items to step over. Null goes back to the
    // folder given at construction.
    void SetFolderSource(IFolderItems* source);

    // Stepping and loading.
    // Queues the load of the open folder's item `index`.
    void LoadItem(int index);
    // Loads the image `step` positions away from the current one, over the
    // slide-show list in list mode, else over the open folder.
    void Step(int step, bool wait);
    void ShowNext();
    void ShowPrevious();
    // The first and the last image (the names are the keys' own, as bound).
    void OnHomeKey();
    void OnEndKey();
    void StartSlideShow();
    void StopSlideShow();
    // The load under way and any result on its way are dropped, the show
    // stops playing (the list stays); the next step starts from the picture
    // shown.
    void StopPlaying()
    {
        StopForUserStep();
        ForgetStepAim();
    }
    // Builds the slide-show list unless it is built for the current mode.
    void EnsureShowList();
    // A finished request: installs a loaded image (after the save question)
    // and goes on with the step it belongs to; dropped when cancelled or when
    // results are being ignored. A failed load that ends its step (no other
    // file is asked for) puts why on the status bar, where "Loading ..."
    // stood; the image shown, if any, stays.
    void OnImageLoaded(CImageLoad& request);
    // Loads the folder item `step` away from the focus on this thread (after a save).
    void StepNow(int step);
    // Loads the current file again on this thread.
    void Reload();
    // Saves, then steps on this thread; nothing when the save fails.
    void SaveAndShowNext();
    void SaveAndShowPrevious();

    // The document.
    // A new current image read from `path`: not edited, no undo records.
    void OpenImage(const QV::Image& image, const std::wstring& path);
    // No image and no file; the status says "Ready...".
    void ClearImage();
    // Installs an edited image. When the current image has a page, it becomes
    // an undo record first (description, and the edited flag as it was), the
    // oldest record going when more than kUndoLimit are held; then the new
    // image is current, the document counts as edited, and everything derived
    // from it is rebuilt. When the record cannot be made (QV::invalid_file,
    // std::bad_alloc) the exception passes and nothing has changed. `text`
    // names the change in the undo and save questions (the command's menu
    // text, where the description is the command's identifier); empty, the
    // description does.
    void SetImage(const QV::Image& image, const std::wstring& description, const std::wstring& text = {});
    // The histograms, the composited image and the preview from the current
    // image; then ImageChanged fires, and the views scale again (`scale`, read
    // back as IsScaleWanted) or only lay out.
    void Recalculate(bool scale = false);
    bool IsScaleWanted() const { return m_scaleWanted; }
    // The full frames of an animation of two pages or more (image flag 1);
    // empty for anything else, and when the frames cannot be made.
    void UpdateComposite();
    // The composited image, or the current image when there is none, shrunk
    // to fit kPreviewSize × kPreviewSize; empty without a current page.
    void UpdatePreview();
    // Asks "Undo <text>?" for the newest record (CUndo::GetText); on OK the image and
    // the edited flag come back from it and the record goes. Throws
    // QV::invalid_file when the record cannot be read (it then stays).
    void Undo();

    // Reads the record's snapshot into the image and sets `modified` to the
    // record's flag. Throws QV::invalid_file when the snapshot cannot be read;
    // the image and the flag are then as they were.
    static void RestoreUndo(const CUndo& undo, QV::Image& image, bool& modified);

    // Saving: in the format the image was read with; through the save-as
    // dialog; to a path in a format; and any image to a file. False when
    // nothing was saved (the reason was shown); the document is then unchanged.
    // A save over the picture's own file in its own format keeps what the
    // format can keep of how that file is encoded (its bit depth, grey or
    // palette, compression, a JPEG's tables), unless the user has just
    // chosen options for this save; what it cannot keep is told once for
    // the picture read.
    enum class OwnFileEncoding { Kept, ByTheUsersOptions };
    bool Save();
    bool SaveAs();
    bool SaveTo(const std::wstring& path, const std::wstring& formatKey,
                OwnFileEncoding ownFile = OwnFileEncoding::Kept);
    // `writeAs`: the image takes the place of a file encoded so, whose
    // encoding its writer keeps where it can (IImageLoader::WriteAs). A link
    // at `path` is written through (the user's own picture) unless the caller
    // names the file itself and has it replaced.
    bool SaveImageToFile(const QV::Image& image, const std::wstring& path, const std::wstring& formatKey,
                         const QV::SourceEncoding* writeAs = nullptr,
                         QV::CFileTemp::LinkAtTarget link = QV::CFileTemp::LinkAtTarget::WriteItsFile);
    // Why the last SaveImageToFile failed: the system's text, taken where
    // the save failed (empty when it gave none).
    const std::wstring& GetSaveFailure() const { return m_saveFailure; }

    // Viewing or editing the file, its size and depth, to the status bar.
    void UpdateStatusText();
    void CopyToClipboard();

    // The save question before the image is replaced: true to go on. With
    // "AutoSave" an edited image is saved without asking.
    bool PromptSaveChanges();
    // The question itself (also before the main window closes): true to go on.
    bool QuerySaveChanges();
    // The undo records' texts (CUndo::GetText), oldest first, joined by ", ".
    std::wstring GetChangeList() const;
    // Before the program changes the shown file in place (a job over the
    // selected files): edits not saved would otherwise be written over the
    // change by a later save, or the change never shown. The save question
    // comes first (with "AutoSave" the picture is saved): Yes saves the
    // edits and the change is made to the saved file; No drops them and the
    // picture shows the file as it is. False (Cancel, or the save failed):
    // the edits stay, and the file must be left as it is.
    bool ReadyForChangeOfFile();
    // After such a change: a picture without edits shows the file as it is
    // now, so that the next edit starts from what the change left.
    void ShowChangedFile();

    std::wstring GetFilePath() const { return m_path; }
    // The image's title, else the file name without folder and extension.
    std::wstring GetTitle() const;
    // The description with every line break as CR LF.
    std::wstring GetDescription() const;
    // The image's keywords as the image keeps them ("; " between them).
    std::wstring GetTags() const { return m_image.Tags; }
    bool HasFlickrId() const { return !m_image.Flickr.empty(); }
    std::wstring GetFlickrId() const { return m_image.Flickr; }

    const QV::Image& GetImage() const { return m_image; }
    const QV::Image& GetCompositeImage() const { return m_composite; }
    const QV::Image& GetPreviewImage() const { return m_preview; }
    const QV::ImageHistograms& GetHistograms() const { return m_histograms; }
    bool IsEdited() const { return m_edited; }
    bool IsPlaying() const { return m_playing; }

    // Fired on the user-interface thread: the current image was recalculated
    // (the views lay out again), and the slide show started or stopped playing
    // (the views update their panels).
    Delegate::Event ImageChanged;
    Delegate::Event PlayingChanged;
    bool IsListMode() const { return m_listMode; }
    int GetListPosition() const { return m_listPosition; }
    FILETIME GetFileTime() const { return m_fileTime; }
    // Whether the open file (the file a link leads to) changed since it was
    // read or since the last call, and by whom: one record for every window over the state, so that
    // a change is reported once, whichever window looks first.
    // Another object at the name, another size or write time is a change,
    // told without reading the file. A change time that moved alone (the
    // file's permissions, owner, attributes or names, or a rewrite that kept
    // its size and time) is a change only when the content differs from what
    // was read: the content is read off the window's thread, this call
    // answers Unchanged meanwhile, and a change found fires ChangeOnDiskFound
    // for the windows to take it here. Without the worker's posts installed
    // (InstallContentChecksumPosts) nothing is read, and such a change counts
    // as a change.
    enum class DiskChange {
        Unchanged,
        Own,    // by the program itself (a turn of the selection, say)
        Other,  // by another program
    };
    DiskChange TakeChangeOnDisk();
    // Fired on the window's thread when the read content shows a change.
    Delegate::Event ChangeOnDiskFound;
    // A checksum of the file is being read (of the file as read, or to tell
    // a change of its change time alone).
    bool IsReadingChecksum() const { return m_baselineTicket != 0 || m_checkTicket != 0; }
    uint64_t GetFileSize() const { return m_fileSize; }
    // Oldest first.
    const std::vector<QV::RefPtr<CUndo>>& GetUndoArray() const { return m_undo; }
    const std::vector<QV::RefPtr<CSlideShowItem>>& GetShowList() const { return m_showList; }

    // The file at `from` was renamed to `to`: when it is the open file, the
    // image keeps its new name (the status names it).
    void OnFileRenamed(const std::wstring& from, const std::wstring& to);

    // Another folder was opened: the list's entries go, the position is -1,
    // the list counts as not built and list mode is off.
    void ResetShowList();
    // The commands that change what the list holds ("RecursSubFolders",
    // "Shuffle") drop it and build it again at once.
    void RebuildShowList();
    // For tests: the generator of shuffled positions (0..kRandomMax).
    void SetRandomSource(std::function<int()> random) { m_random = std::move(random); }

private:
    // Before a save to the path: when the image keeps by reference the file
    // the path leads to, reads that file into the image. When the file is no
    // longer the one that was read (another program changed it, and the
    // user kept the picture on screen), the file as it is now takes the
    // reference's place where it decodes to exactly the image's pixels (only
    // its metadata changed), so that the save still loses nothing; else the
    // image keeps the reference, which the writers then pass over for the
    // pixels, and the answer is how the file is encoded, for the writer to
    // keep (a JPEG's tables and sampling).
    std::optional<QV::SourceEncoding> KeepKeptFilesBeforeReplacing(const std::wstring& path);
    // Before a save over the picture's own file at `path`: when another
    // program changed the file since it was read or saved, and its picture
    // decodes to exactly the image's pixels (only its descriptions changed),
    // each of its descriptions (IPTC, EXIF, ICC, XMP) that the other program
    // changed and the picture's edits left as read is taken from the file as
    // it is now, so that the save keeps that change. Where both changed the same one,
    // the picture's wins: the answer names those (empty when none).
    std::wstring KeepOtherProgramsDescriptions(const std::wstring& path);
    // The descriptions of the image as its file holds them now, and the file's
    // facts, for KeepOtherProgramsDescriptions.
    void NoteDescriptionsAsRead();
    // After a failed save: when a file the image keeps to be written again
    // without loss (its JPEG or PNG as read) no longer reads as a picture,
    // what went wrong, naming the file as damaged (another program wrote over
    // it unseen); empty otherwise, when the disk's reason stands.
    std::wstring WhyKeptFileDamaged() const;
    // Whether `path` is the picture's own file and `formatKey` its format.
    bool IsOwnFileInOwnFormat(const std::wstring& path, const std::wstring& formatKey) const;
    // After a save to `path` in the format of `formatKey`: the image's format
    // and the loader's account of the file (its statistics) become the saved
    // file's.
    void AdoptSavedFile(const std::wstring& path, const std::wstring& formatKey);
    // Why a save over the picture's own file at `path` must not be made (its
    // folder is not the one the file was read from); empty when it may.
    std::wstring WhyNotWhereReadFrom(const std::wstring& path) const;
    // Why the picture's pixels must not be written over its own file at
    // `path`: it was read reduced (beyond the pixel budget), and its kept
    // file, which a save writes whole, is gone; empty when they may.
    std::wstring WhyNotOverReducedFile(const std::wstring& path) const;
    // Asks the worker for the checksum of the file as `facts` describe it:
    // of the file as read (`asRead`), or of the file now, whose change time
    // alone moved. False when no worker can be had.
    bool RequestChecksum(const QV::Platform::FileInformation& facts, bool asRead);
    // A checksum the worker read, on the window's thread.
    void OnChecksumRead(uint64_t ticket, std::optional<uint32_t> checksum);
    // Nothing read for the file until now is waited for any more.
    void DropChecksums();
    void SetFilePath(const std::wstring& path);
    // The tail of the user's own steps: the load under way and any result on
    // its way are dropped, the show stops playing.
    void StopForUserStep();
    void SetPlaying(bool playing);
    void Request(CImageLoad* request);
    void ContinueAfterLoad(const CImageLoad& request);
    // After the save question stopped `request` from replacing the edited image.
    void StayOnEditedImage(const CImageLoad& request);
    // Builds the list from a copy of the folder source's list; false (and the
    // old list kept) when the folder has nothing.
    bool BuildShowList();
    void AddShowItem(QV::RefPtr<CSlideShowItem> item);
    void AddFolderRecursive(const std::wstring& folder);
    // Index + step within 0..count-1, wrapping at both ends.
    static int Wrap(int index, int count);
    // Where the next step of the user starts: the item or entry the steps
    // asked for until now aim at while their load is under way (a key
    // pressed faster than pictures load moves on from there, not from the
    // picture still shown); else the focused item, or the list position.
    int StepBase(int count);
    // The steps' aim is now the picture shown (or where the user went).
    void ForgetStepAim() { m_aim.reset(); }
    // A synchronous load of `request` and its result handed to OnImageLoaded.
    void LoadNow(CImageLoad& request);

    // Counts the requests handed to the worker, so that the end of a step
    // chain is seen.
    unsigned m_requestsMade = 0;
    bool m_edited = false;
    bool m_listBuilt = false;
    bool m_playing = false;
    bool m_scaleWanted = false;
    bool m_listMode = false;
    bool m_shownSinceBuilt = false;
    // A list entry loaded since the chain began or last passed its start.
    bool m_loadedInRound = false;
    ICommandHost& m_commands;
    IStatusHost& m_status;
    IWorkerPosts& m_posts;
    IFolderItems& m_folder;
    IFolderItems* m_folderSource;
    std::vector<QV::RefPtr<CSlideShowItem>> m_showList;
    std::vector<QV::RefPtr<CUndo>> m_undo;
    std::wstring m_path;
    FILETIME m_fileTime{};
    uint64_t m_fileSize = 0;
    // The file as it stood when it was read or last looked at (through a
    // link): the object, its size, write and change times.
    QV::Platform::FileInformation m_file;
    bool m_fileKnown = false;
    // The folder that holds the file, as it stood when the file was read or
    // saved: a save over the file writes only there, never into the bare
    // folder a removed medium leaves at its mount point.
    std::optional<QV::Platform::FileInformation> m_readFolder;
    // The checksum of the file's content as m_file describes it; nothing
    // when it is not known (not read yet, could not be read, or the file
    // changed since).
    std::optional<uint32_t> m_fileChecksum;
    // The worker that reads it, made with its first request; the tickets of
    // the reads waited for (0: none), of the file as read and of the file
    // whose change time alone moved (m_checked).
    QV::RefPtr<QV::RefObj<ContentChecksumThread>> m_checksums;
    uint64_t m_lastTicket = 0;
    uint64_t m_baselineTicket = 0;
    uint64_t m_checkTicket = 0;
    QV::Platform::FileInformation m_checked;
    // What the read content showed, until a window takes it.
    std::optional<DiskChange> m_foundChange;
    // Lets a posted answer find the state, and not one that is gone.
    std::shared_ptr<ImageState*> m_self;
    QV::ImageHistograms m_histograms;
    QV::Image m_image;
    QV::Image m_composite;
    QV::Image m_preview;
    int m_listPosition = -1;
    bool m_ignoreResults = false;
    // The newest request: the result of any older one is dropped, also one
    // the worker finished before the newer request came.
    QV::RefPtr<CImageLoad> m_newest;
    // The item (or list entry) the user's steps aim at while their load is
    // under way, and the focus it was reached from: a step that finds the
    // focus moved (a click elsewhere) starts from the focus again.
    struct StepAim {
        bool list = false;
        int index = -1;
        std::wstring path;
        int focus = -1;
    };
    std::optional<StepAim> m_aim;
    const ImageLoaderRegistry& m_registry;
    std::function<int()> m_random;
    // Why the last SaveImageToFile failed.
    std::wstring m_saveFailure;
    // What a save over the picture's file could not keep was told since it
    // was read: later saves lose nothing more.
    bool m_writeBackLossTold = false;
    // The file shown was read reduced: its size, which the pages are not.
    std::optional<SIZE> m_reducedFrom;
    // The picture's descriptions as its file held them when it was read or
    // last saved, and the file's facts then (none without a file).
    std::vector<QV::MetaData> m_descriptionsAsRead;
    std::optional<QV::Platform::FileInformation> m_descriptionsFile;
};
