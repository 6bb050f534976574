#include "browser/image_load.h"

#include <exception>

#include "base/application.h"
#include "base/error_keeping_status.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "formats/load_any.h"
#include "imaging/reduced_decode.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

constexpr const wchar_t* kCouldNotOpenText = L"Could not open '%s' as an image.";
constexpr const wchar_t* kCouldNotOpenBecauseText = L"Could not open '%s' as an image: %s";

} // namespace

bool CImageLoad::Load(CLoadAny& loader, QV::IStatus& status)
{
    m_failure.clear();
    QV::CFile file;
    if (!file.OpenRead(m_path))
        return false;
    QV::Image image;
    bool read = false;
    QV::ErrorKeepingStatus reasons(status, QV::ErrorKeepingStatus::Errors::Hold);
    try {
        QV::FittingImageStream sink(image);
        read = loader.Read(QV::PathFindExtension(m_path), file, sink, reasons);
    } catch (const std::exception& error) {
        // A loader that throws instead of failing must not end the worker that
        // runs it: the file counts as one that does not load.
        g_Application.Log(L"Loading " + m_path + L" failed: " + QV::Platform::Utf8ToWide(error.what()));
        m_failure = LoaderFailureText(error);
    }
    file.Close(nullptr);
    if (!read || image.Pages.empty()) {
        if (m_failure.empty())
            m_failure = reasons.GetLastError();
        return false;
    }
    m_image = std::move(image);
    return true;
}

std::wstring CImageLoad::FailureText() const
{
    std::wstring name = m_path;
    QV::StripToFileName(name);
    // A reason that names the file already ("'x.txt': Failed to load, ...") is enough.
    if (!m_failure.empty() && m_failure.find(L"'" + name + L"'") != std::wstring::npos)
        return m_failure;
    return m_failure.empty() ? QV::Platform::FormatString(kCouldNotOpenText, name)
                             : QV::Platform::FormatString(kCouldNotOpenBecauseText, name, m_failure);
}
