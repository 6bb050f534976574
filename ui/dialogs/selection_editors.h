// The jobs that edit every selected image file of the open folder: add
// copyright texts, add or remove a tag, turn left or right. Each is a job of
// the item walk (folder/item_walk.h) that edits a file in two tries: a JPEG
// first without recompression (its segments or its DCT coefficients), and
// only when that fails the file read through its format's loader, changed in
// memory and written back in its own format. Sub-folders are passed over. A
// file is either wholly old or wholly new. UI thread; the commands of the
// normal view build them.
#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "folder/folder.h"
#include "folder/folder_item.h"
#include "formats/jpeg/jpeg_transform.h"
#include "formats/load_any.h"
#include "imaging/image.h"

class CPropertyServerIPTC;

namespace QV {

// A file the job left as it was, and why (the last error its edit reported).
struct EditFailure {
    std::wstring name;
    std::wstring reason;
};

class CImageFileEditor : public CLoadAny, public IJpegMetadataEditor {
public:
    // The registry outlives the editor. `code` is the lossless try's turn.
    CImageFileEditor(const ImageLoaderRegistry& registry, JpegTransform code);

    // The walk's file step: the lossless try, then the general one when the
    // file cannot be changed without loss. A file whose change failed (not by
    // a cancel), or a read-only one (left untried), is kept among the
    // failures. The answer is not used by the walk.
    bool ProcessFile(FolderItem& item, IStatus& status);
    // Sub-folders are passed over, also those that cannot be opened.
    bool ProcessFolder(Folder&, IStatus&) { return true; }
    bool FolderNotOpened(FolderItem&, IStatus&) { return true; }

    // The item being edited; null between files.
    const FolderItem* GetCurrentItem() const { return m_current; }
    const JpegFileTransform& GetJpegTransform() const { return m_transform; }

    // The files the job failed on so far, in the walk's order, and the files
    // it was given.
    const std::vector<EditFailure>& GetFailures() const { return m_failures; }
    int GetFileCount() const { return m_fileCount; }
    // What the user is told at the end of a job that failed on some files:
    // how many of how many, then a line for each (its name and the reason);
    // then, the same way, the files changed with a loss, and the damaged
    // files changed all the same (their new file whole, what could not be
    // read of them grey); empty when every file was changed as it should be.
    std::wstring GetFailureText() const;
    // A file changed, but not without losing something of it (what, in the text).
    void NoteLoss(const std::wstring& name, const std::wstring& text) { m_losses.push_back({name, text}); }

    // The general path's change: `destination` (empty) becomes the changed
    // copy of `source`. False when it failed (with its text on the status)
    // or was cancelled.
    virtual bool Change(Image& destination, const Image& source, IStatus& status) = 0;

    // IJpegMetadataEditor: the change of the descriptive texts; none here.
    void EditMetadata(CPropertyServerIPTC&) override {}

private:
    JpegFileTransform m_transform;
    const FolderItem* m_current = nullptr;
    std::vector<EditFailure> m_failures;
    std::vector<EditFailure> m_losses;
    std::vector<EditFailure> m_damaged;
    int m_fileCount = 0;
};

// How a lossless edit of a file ended. Only NotLossless lets another way of
// changing the file be tried: a file that could be changed without loss but
// could not be written is never recompressed instead.
enum class LosslessEdit {
    Done,         // the file was replaced, also when a cancel came after the last row was transformed
    NotLossless,  // no JPEG, or one the library refuses to transform (its message on the status)
    Failed,       // the file could not be read, written or replaced (the system's reason on the status), or a cancel stopped it
};

// Rewrites the item's file without recompression as the transform says, the
// new file replacing the old only once it is whole. Unless Done, the file is
// as it was. Done with a damaged source (a file cut short): `damage`, when
// given, receives the library's warning; it is empty otherwise.
LosslessEdit EditJpegLossless(const JpegFileTransform& transform, FolderItem& item, IStatus& status,
                              std::wstring* damage = nullptr);
// Reads the item's file through the editor's loaders, changes it and writes
// it back in its own format, encoded as the file was as far as the format
// can (a loss it cannot help is told on the status and noted with the
// editor); false with the item's error on the status when
// it cannot be read, it is damaged (its new version would hold only what
// could be read of it), its format cannot be written, the change fails or the
// write fails (the file as it was; the system's reason follows "Could not
// save '%s' as an image.").
bool EditFileByLoading(FolderItem& item, CImageFileEditor& editor, IStatus& status);
// The metadata editors' general change: a copy of the source sharing its
// pages, with the editor's change of its texts; false with "Image '%s' does
// not support meta-data." for a format that keeps none.
bool EditMetadata(Image& destination, const Image& source, CImageFileEditor& editor, IStatus& status);

// Writes the credit, source and copyright texts that are not empty.
class CopyrightEditor : public CImageFileEditor {
public:
    CopyrightEditor(const ImageLoaderRegistry& registry, std::wstring credit, std::wstring source,
                    std::wstring copyright);

    bool Change(Image& destination, const Image& source, IStatus& status) override
    {
        return QV::EditMetadata(destination, source, *this, status);
    }
    void EditMetadata(CPropertyServerIPTC& server) override { Apply(server); }
    void Apply(CPropertyServerIPTC& server) const;

private:
    std::wstring m_credit;
    std::wstring m_source;
    std::wstring m_copyright;
};

// Adds one tag to the keywords, or removes every keyword equal to it without
// regard to case.
class TagEditor : public CImageFileEditor {
public:
    enum class Mode { Add, Remove };

    TagEditor(const ImageLoaderRegistry& registry, std::wstring tag, Mode mode);

    bool Change(Image& destination, const Image& source, IStatus& status) override
    {
        return QV::EditMetadata(destination, source, *this, status);
    }
    void EditMetadata(CPropertyServerIPTC& server) override;
    void AddTags(CPropertyServerIPTC& server) const;
    void RemoveTags(CPropertyServerIPTC& server) const;

private:
    std::wstring m_tag;
    Mode m_mode;
};

// Turns every picture a quarter: left (anticlockwise) or right.
class RotateEditor : public CImageFileEditor {
public:
    enum Direction { Left = 1, Right = 2 };

    RotateEditor(const ImageLoaderRegistry& registry, int direction);

    bool Change(Image& destination, const Image& source, IStatus& status) override
    {
        return Rotate(destination, source, status);
    }
    bool Rotate(Image& destination, const Image& source, IStatus& status) const;

    // The lossless turn of a direction: 1 gives 270 degrees clockwise, 2
    // gives 90, anything else none.
    static JpegTransform TransformOf(int direction);

private:
    int m_direction;
};

} // namespace QV
