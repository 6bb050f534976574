#include "browser/image_state.h"

#include <utility>

#include "imaging/image_archive.h"

void ImageState::SetImage(const QV::Image& image, const std::wstring& description)
{
    // The record is made before anything changes, so that a failure leaves the
    // document as it was instead of an edit that cannot be undone.
    QV::RefPtr<CUndo> record;
    if (!m_image.Pages.empty())
        record = new QV::RefObj<CUndo>(m_image, description, m_edited);
    m_image = image;
    if (m_undo.size() > kUndoLimit)
        m_undo.erase(m_undo.begin());
    if (!record.IsNull())
        m_undo.push_back(std::move(record));
    Recalculate();
    m_edited = true;
}

void ImageState::Recalculate()
{
    m_histograms.Clear();
    QV::Image::ComputeHistograms(m_histograms, m_image);
    UpdateComposite();
    UpdatePreview();
}

void ImageState::UpdateComposite()
{
    m_composite.Free();
    if ((m_image.Flags & QV::ImageFlagAnimated) == 0 || m_image.Pages.size() < 2)
        return;
    QV::Image frames;
    if (QV::Image::CoalesceFrames(m_image, frames))
        m_composite = std::move(frames);
}

void ImageState::UpdatePreview()
{
    m_preview.Free();
    if (m_image.Pages.empty())
        return;
    const QV::Image& source = m_composite.Pages.empty() ? m_image : m_composite;
    m_preview = QV::Image::CreateThumbnail(source, kPreviewSize, kPreviewSize);
}

void ImageState::RestoreUndo(const CUndo& undo, QV::Image& image, bool& modified)
{
    // Read into a fresh image: a snapshot that fails half-way must not leave
    // the open image half-restored.
    QV::Image restored;
    QV::ImageArchive::RestoreImage(undo.GetSnapshot(), restored);
    image = std::move(restored);
    modified = undo.GetModified();
}
