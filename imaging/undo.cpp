/*
 * Archives the image first, then copies the texts and flag, all in the constructor's initialiser
 * list.
 */
#include "imaging/undo.h"

#include "imaging/image.h"
#include "imaging/image_archive.h"

CUndo::CUndo(const QV::Image& image, const std::wstring& description, bool modified, const std::wstring& text)
    : m_snapshot(QV::ImageArchive::StoreImage(image)), m_description(description), m_text(text), m_modified(modified)
{
}
