// The pages of the program's built-in test: "Test" runs the self-tests
// (web/self_tests.h) into an HTML report, and "TestImage" serves the built-in
// test image after a trip through the format its query names, so that the
// report shows what each format does to it. Both run on a request's thread
// over the shared format registry.
#pragma once

#include <string>

#include "web/self_tests.h"
#include "web/web.h"

namespace QV {
class WebPageRegistry;
}

// "Test": the report of every self-test. Without a format registry the page
// holds its headings and date lines only.
class WebTest final : public WebHTML, public TestHost {
public:
    explicit WebTest(WebBuffer* buffer) : WebHTML(buffer) {}
    HRESULT Render() override;

    // TestHost
    void Write(const std::wstring& text) override;
    const ImageLoaderRegistry& GetRegistry() const override { return *m_services.registry; }
};

// "TestImage": the test image written through the format "Loader" (a format
// key, "JPG" when none is given). A format a browser shows is served as it
// is; any other is written and read back through that format and served as
// PNG. An unknown or unwritable format, or a failure on the way, serves
// nothing.
class WebTestImage final : public WebHTML {
public:
    explicit WebTestImage(WebBuffer* buffer) : WebHTML(buffer) {}
    // Set by Render before the first byte, so the first data carries the type.
    std::wstring MimeType() const override { return m_mimeType; }
    std::wstring Extension() const override { return m_extension; }
    HRESULT Render() override;

private:
    void WriteImage();

    std::wstring m_mimeType = L"image/jpeg";
    std::wstring m_extension = L"jpg";
};

// Registers "Test" and "TestImage".
void RegisterTestPages(QV::WebPageRegistry& registry);
