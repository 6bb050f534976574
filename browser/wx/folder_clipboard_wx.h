// The desktop's clipboard as the thumbnail control's file operations see it:
// files as the file managers put them there ("x-special/gnome-copied-files",
// which says whether they were cut, or a plain "text/uri-list"), a picture as
// "image/png" or "image/bmp", and the control's own data object put there.
#pragma once

#include <string>
#include <vector>

#include "browser/folder_window_impl.h"

namespace QV {

class FolderClipboardWx final : public IFolderClipboard {
public:
    bool GetFiles(std::vector<std::wstring>& paths, bool& cut) override;
    // What the clipboard offers is learnt from its owner-change notices: the
    // first answer is false until the clipboard has told.
    bool OffersPaste() override;
    bool HasImage() override;
    bool GetImage(Image& image) override;
    bool SetData(CImageDataObject* object) override;
};

} // namespace QV
