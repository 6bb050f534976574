// The page generators of the program's URL scheme: one object per request,
// made by page name (Web::Create), given the address's query and run once on
// the request's thread, writing its page or picture into the request's
// WebBuffer and finishing it. The gallery preview's pages ("Default",
// "Index", "Image", "Thumbnail", "Template", "File") are built from the chosen
// template set through the preview's address policy; what a request may serve
// is limited to what the gallery names (the listed items of the folder, the
// regular files of the templates folder).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/referenced.h"
#include "platform/seam.h"
#include "platform/win_types.h"
#include "web/url_properties.h"

class ImageLoaderRegistry;
class WebBuffer;

namespace QV {
class ThumbnailCache;
class WebPageRegistry;
} // namespace QV

// What the pages of a request build on, taken from the main window when the
// request starts: its format registry and thumbnail cache (which may be null),
// and what keeps both alive while the request's thread runs.
struct WebPageServices {
    const ImageLoaderRegistry* registry = nullptr;
    QV::ThumbnailCache* cache = nullptr;
    std::shared_ptr<const void> keepAlive;
    // With its trailing '/'.
    std::wstring templatesFolder;
};

// Filled by the program at start-up; answers no registry while no main window stands.
extern QV::Seam<std::function<WebPageServices()>> g_WebPageServices;

class Web {
public:
    // The default of "loc": the root of the file system.
    static constexpr const wchar_t* kDefaultLocation = L"/";

    // A new generator over the buffer for the page name (names compare
    // exactly; an unknown one gets "Default"); null when none can be made.
    // Fills the process's registry with the gallery's pages on first use.
    // The caller owns the generator. UI thread only.
    static Web* Create(const std::wstring& pageName, WebBuffer* buffer);

    virtual ~Web();
    Web(const Web&) = delete;
    Web& operator=(const Web&) = delete;

    virtual std::wstring MimeType() const = 0;
    virtual std::wstring Extension() const = 0;
    // Parses the query into the generator's properties: S_OK, or S_FALSE with
    // nothing changed for an empty query.
    virtual HRESULT SetQuery(const std::wstring& query);
    // Writes the page and finishes the buffer. The gallery's pages answer S_OK.
    virtual HRESULT Render() = 0;
    // Writes "Generation of failed: Error code 0x<code>" as the page and
    // finishes the buffer.
    void ReportFailure(HRESULT result);

protected:
    explicit Web(WebBuffer* buffer);

    CURLProperties m_properties;
    QV::RefPtr<WebBuffer> m_buffer;
    WebPageServices m_services;
};

class WebHTML : public Web {
public:
    std::wstring MimeType() const override { return L"text/html"; }
    std::wstring Extension() const override { return L"html"; }

protected:
    using Web::Web;
};

// "Default" and "Index": index page "idx" of the folder "loc".
class WebDefault : public WebHTML {
public:
    explicit WebDefault(WebBuffer* buffer) : WebHTML(buffer) {}
    HRESULT Render() override;
};

class WebIndex final : public WebDefault {
public:
    using WebDefault::WebDefault;
};

// "Image": the image page of "Name" in "loc", its "Up" link to page "idx".
class WebImage final : public WebHTML {
public:
    explicit WebImage(WebBuffer* buffer) : WebHTML(buffer) {}
    HRESULT Render() override;
};

// "Template": the file of the templates folder the query value "name"
// names; an HTML file with the tokens of the folder "loc" replaced.
class WebTemplate final : public WebHTML {
public:
    explicit WebTemplate(WebBuffer* buffer) : WebHTML(buffer) {}
    HRESULT Render() override;
};

// "Thumbnail": the gallery's picture of "Name" in "loc" on the background
// "bg", as JPEG.
class WebThumbnail final : public Web {
public:
    explicit WebThumbnail(WebBuffer* buffer) : Web(buffer) {}
    std::wstring MimeType() const override { return L"image/jpeg"; }
    std::wstring Extension() const override { return L"jpg"; }
    HRESULT Render() override;
};

// "File": the file "name" of the templates folder, unchanged.
class WebFile final : public Web {
public:
    explicit WebFile(WebBuffer* buffer) : Web(buffer) {}
    // The type the file's name tells, else "text".
    std::wstring MimeType() const override;
    std::wstring Extension() const override { return L"txt"; }
    HRESULT SetQuery(const std::wstring& query) override;
    HRESULT Render() override;

private:
    std::wstring m_name = L"text.txt";
};

// Registers the gallery's pages and the test pages; "Default" is also the
// fallback of Web::Create.
void RegisterWebPages(QV::WebPageRegistry& registry);
