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
    m_edited = true;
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
