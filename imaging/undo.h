// One undo step of the open image: the image as it was before a change, kept as
// the stored form of an image archive (counted in the image-heap bytes while
// the record lives), the change's description (a filter's key, say), the text
// the undo and save questions name the change by, and whether the document was
// modified before it. The image-viewing state makes one before
// every filter, rotation or metadata edit and reads it back on undo.
#pragma once

#include <string>

#include "base/blob.h"
#include "base/referenced.h"

namespace QV {
class Image;
}

class CUndo : public QV::Referenced {
public:
    // Stores the image. Throws QV::invalid_file when compression fails and
    // std::bad_alloc when memory runs out; nothing is left behind then. `text`
    // is what the user knows the change as (a command's menu text); empty, the
    // description serves.
    CUndo(const QV::Image& image, const std::wstring& description, bool modified, const std::wstring& text = {});

    // The compressed archive; immutable after construction.
    const QV::Blob& GetSnapshot() const { return m_snapshot; }
    const std::wstring& GetDescription() const { return m_description; }
    const std::wstring& GetText() const { return m_text.empty() ? m_description : m_text; }
    bool GetModified() const { return m_modified; }

protected:
    ~CUndo() override = default;

private:
    QV::Blob m_snapshot;
    std::wstring m_description;
    std::wstring m_text;
    bool m_modified;
};
