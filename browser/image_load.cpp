#include "browser/image_load.h"

#include <exception>

#include "base/application.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "formats/load_any.h"
#include "platform/text.h"

bool CImageLoad::Load(CLoadAny& loader, QV::IStatus& status)
{
    QV::CFile file;
    if (!file.OpenRead(m_path))
        return false;
    QV::Image image;
    bool read = false;
    try {
        read = loader.ReadImage(QV::PathFindExtension(m_path), file, image, status);
    } catch (const std::exception& error) {
        // A loader that throws instead of failing must not end the worker that
        // runs it: the file counts as one that does not load.
        g_Application.Log(L"Loading " + m_path + L" failed: " + QV::Platform::Utf8ToWide(error.what()));
    }
    file.Close(nullptr);
    if (!read || image.Pages.empty())
        return false;
    m_image = std::move(image);
    return true;
}
