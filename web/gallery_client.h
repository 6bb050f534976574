// What the gallery writer does with the results of the folder-writing loop
// (CWebPage::WriteGallery): each page, thumbnail and file is handed to it
// through this interface, which the gallery writer implements. Each operation
// that takes the status reports its own failures to it, and the loop does not
// look at their answers; a file CopyFile answers false for is the loop's to report.
#pragma once

#include <string>

#include "platform/win_types.h"

class CLoadAny;

namespace QV {
class IStatus;
}

class CGalleryClient {
public:
    // A folder's writing begins; whether its template set has a frame host.
    virtual bool BeginFolder(bool hasFrameHost) = 0;
    // Writes the sub-folder `name` of the folder, walking it the same way.
    virtual bool EnterFolder(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status) = 0;
    // A file the gallery needs (a style sheet, a script, a picture they name);
    // false when it could not be written, with `failure` saying why (left as
    // it was when the client gives no reason). The flag is not used.
    virtual bool CopyFile(const std::wstring& source, int flag, std::wstring& failure) = 0;
    virtual bool WriteFrameHost(const std::wstring& folderPath, const std::wstring& page, QV::IStatus& status) = 0;
    virtual bool WriteIndexPage(const std::wstring& folderPath, int pageNumber, const std::wstring& page,
                                QV::IStatus& status) = 0;
    // Writes the image page of the item `name` and, unless it is a folder,
    // brings its picture (CopyPicture).
    virtual bool WriteImagePage(const std::wstring& folderPath, const std::wstring& name, bool isFolder,
                                const std::wstring& page, QV::IStatus& status) = 0;
    // Brings the picture `name` of the folder beside the index pages, for a
    // set without image pages, whose index pages link the pictures.
    virtual bool CopyPicture(const std::wstring& folderPath, const std::wstring& name, QV::IStatus& status) = 0;
    virtual bool WriteThumbnail(CLoadAny& loader, const std::wstring& folderPath, const std::wstring& name,
                                COLORREF background, QV::IStatus& status) = 0;

protected:
    ~CGalleryClient() = default;
};
