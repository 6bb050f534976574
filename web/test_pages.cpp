/*
 * Answers two test pages into the request's buffer: an HTML report of the self-tests, and the test
 * image after a trip through a chosen format. WebTest is itself the TestHost, so what a test
 * writes lands between the page's opening and closing tags. WebTestImage leaves the work to
 * WriteImage, which may return early at many points, and Render finishes the buffer after each of
 * them.
 */
#include "web/test_pages.h"

#include <exception>

#include "base/blob.h"
#include "base/status.h"
#include "base/stream_blob.h"
#include "base/stream_resource.h"
#include "base/web_page_registry.h"
#include "formats/image_loader_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "web/web_buffer.h"

void RegisterTestPages(QV::WebPageRegistry& registry)
{
    registry.Register(L"Test", [](WebBuffer* buffer) -> Web* { return new WebTest(buffer); });
    registry.Register(L"TestImage", [](WebBuffer* buffer) -> Web* { return new WebTestImage(buffer); });
}

void WebTest::Write(const std::wstring& text) { m_buffer->Append(text); }

HRESULT WebTest::Render()
{
    Write(L"<html><body>");
    Write(L"<H1>Test Results</H1>\n");
    Write(ReportDateLines());
    // GetRegistry dereferences this pointer, so no test may run while it is null.
    if (m_services.registry != nullptr)
        RunSelfTests(*this, MakeSelfTests());
    Write(L"</body></html>");
    m_buffer->Finish();
    return S_OK;
}

HRESULT WebTestImage::Render()
{
    try {
        WriteImage();
    } catch (const std::exception&) {
        // What was written stays the answer; the request still completes.
    }
    m_buffer->Finish();
    return S_OK;
}

void WebTestImage::WriteImage()
{
    if (m_services.registry == nullptr)
        return;
    std::wstring key = L"JPG";
    m_properties.ReadString(L"Loader", key);
    CLoadAny loader(*m_services.registry);
    QV::Image image;
    {
        QV::StreamResource resource;
        // The built-in image is read as JPG whatever the query says; `key` names only the format
        // it is sent through.
        if (!loader.ReadImage(L"JPG", resource, image, QV::g_NullStatus))
            return;
    }
    const QV::IImageLoaderFactory* format = loader.FindFactory(key);
    if (format == nullptr)
        return;
    if ((format->GetFlags() & QV::IImageLoaderFactory::FlagWebFormat) != 0) {
        m_mimeType = format->GetMimeType();
        m_extension = format->GetDefaultExtension();
        StreamBuffer output(*m_buffer);
        loader.Write(key, output, image, QV::g_NullStatus);
        return;
    }
    // A browser cannot show the format: what it kept of the image is shown as PNG.
    QV::Blob bytes;
    // The stream fills `bytes` through this pointer, so the blob is declared first and outlives
    // it.
    QV::StreamBlob written(&bytes);
    if (!loader.Write(key, written, image, QV::g_NullStatus))
        return;
    written.Close(nullptr);
    QV::StreamConstBlob input(bytes);
    // A second image, so that the PNG shows what came back from the format and not the original
    // pixels.
    QV::Image reloaded;
    if (!loader.ReadImage(key, input, reloaded, QV::g_NullStatus))
        return;
    const QV::IImageLoaderFactory* png = loader.FindFactory(L"PNG");
    if (png == nullptr)
        return;
    // Set only once the reload has worked: an earlier return leaves the JPEG defaults and an empty
    // answer.
    m_mimeType = png->GetMimeType();
    m_extension = png->GetDefaultExtension();
    StreamBuffer output(*m_buffer);
    loader.Write(L"PNG", output, reloaded, QV::g_NullStatus);
}
