// The document of the image viewer: the one open image, whether it has unsaved
// edits, the undo records of those edits, and what is derived from the image
// (colour histograms, the full frames of an animation, a small preview).
// Filters, rotations and the description sheet hand it their results; undo
// reads a record back. One instance, used on the user-interface thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/referenced.h"
#include "imaging/image.h"
#include "imaging/pixel_operations.h"
#include "imaging/undo.h"

class ImageState {
public:
    // A new record pushes out the oldest when more than this many are held, so
    // the list never holds more than kUndoLimit + 1 records.
    static constexpr std::size_t kUndoLimit = 10;
    // The preview fits this box.
    static constexpr int kPreviewSize = 160;

    ImageState() = default;
    ImageState(const ImageState&) = delete;
    ImageState& operator=(const ImageState&) = delete;

    // Installs an edited image. When the current image has a page, it becomes
    // an undo record first (description, and the edited flag as it was), the
    // oldest record going when more than kUndoLimit are held; then the new
    // image is current, everything derived from it is rebuilt and the document
    // counts as edited. When the record cannot be made (QV::invalid_file,
    // std::bad_alloc) the exception passes and nothing has changed.
    void SetImage(const QV::Image& image, const std::wstring& description);

    // The histograms, the composited image and the preview from the current image.
    void Recalculate();
    // The full frames of an animation of two pages or more (image flag 1);
    // empty for anything else, and when the frames cannot be made.
    void UpdateComposite();
    // The composited image, or the current image when there is none, shrunk
    // to fit kPreviewSize × kPreviewSize; empty without a current page.
    void UpdatePreview();

    // Reads the record's snapshot into the image and sets `modified` to the
    // record's flag. Throws QV::invalid_file when the snapshot cannot be read;
    // the image and the flag are then as they were.
    static void RestoreUndo(const CUndo& undo, QV::Image& image, bool& modified);

    const QV::Image& GetImage() const { return m_image; }
    const QV::Image& GetCompositeImage() const { return m_composite; }
    const QV::Image& GetPreviewImage() const { return m_preview; }
    const QV::ImageHistograms& GetHistograms() const { return m_histograms; }
    bool IsEdited() const { return m_edited; }
    // Oldest first.
    const std::vector<QV::RefPtr<CUndo>>& GetUndoArray() const { return m_undo; }

private:
    bool m_edited = false;
    std::vector<QV::RefPtr<CUndo>> m_undo;
    QV::ImageHistograms m_histograms;
    QV::Image m_image;
    QV::Image m_composite;
    QV::Image m_preview;
};
