/*
 * Makes a page generator for a page name and lets it write its answer into the request's buffer.
 * Web::Create looks up the factory, the constructor fetches the services, SetQuery fills the
 * properties, and Render reads its options from them, so the query must be set first. Pages and
 * thumbnails are built by a CWebPage with an address policy, both made from the same settings,
 * while other files are copied as bytes. Each Render here ends with Finish even when nothing was
 * written, because that tells the reader that no more will come.
 */
#include "web/web.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <exception>

#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "base/web_page_registry.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "platform/content_type.h"
#include "platform/file_handle.h"
#include "platform/text.h"
#include "web/address_policy.h"
#include "web/template_sets.h"
#include "web/test_pages.h"
#include "web/web_buffer.h"
#include "web/web_page.h"
#include "web/web_settings.h"

// May hold no function, which the constructor of Web checks before calling it.
QV::Seam<std::function<WebPageServices()>> g_WebPageServices{"WebPageServices"};

namespace {

// Gives every generator class a function of the same shape for the registry. The caller owns the
// new object.
template <class T>
Web* MakeGenerator(WebBuffer* buffer)
{
    return new T(buffer);
}

// A copy of the template file with its bytes unchanged; nothing when it cannot be read.
void CopyFileInto(const std::wstring& path, WebBuffer& buffer)
{
    const QV::Platform::FileHandle file = QV::Platform::OpenFileRead(path);
    if (file == QV::Platform::INVALID_HANDLE_VALUE)
        return;
    BYTE piece[64 * 1024];
    DWORD read = 0;
    // Reserve counts its bytes as written at once, so it is asked for exactly what was read and
    // not for the whole piece. A failed read ends the copy, and the bytes before it stay in the
    // answer.
    while (QV::Platform::ReadFile(file, piece, sizeof piece, read) && read > 0)
        std::copy_n(piece, read, buffer.Reserve(read));
    QV::Platform::CloseHandle(file);
}

bool HasHtmlExtension(const std::wstring& path)
{
    // Folding the case lets ".HTML" count as well.
    const std::wstring extension = QV::Platform::FoldCase(QV::PathFindExtension(path));
    return extension == L".html" || extension == L".htm";
}

} // namespace

void RegisterWebPages(QV::WebPageRegistry& registry)
{
    registry.Register(L"Default", &MakeGenerator<WebDefault>);
    registry.Register(L"Index", &MakeGenerator<WebIndex>);
    registry.Register(L"Image", &MakeGenerator<WebImage>);
    registry.Register(L"Template", &MakeGenerator<WebTemplate>);
    registry.Register(L"Thumbnail", &MakeGenerator<WebThumbnail>);
    registry.Register(L"File", &MakeGenerator<WebFile>);
    RegisterTestPages(registry);
}

Web* Web::Create(const std::wstring& pageName, WebBuffer* buffer)
{
    // Only an empty registry is filled: once it holds any page, the gallery's pages are not added
    // here.
    if (g_WebPageGenerators.IsEmpty())
        RegisterWebPages(g_WebPageGenerators);
    const QV::WebPageRegistry::Factory* factory = g_WebPageGenerators.Find(pageName);
    if (factory == nullptr)
        factory = g_WebPageGenerators.Find(L"Default");
    return factory != nullptr ? (*factory)(buffer) : nullptr;
}

Web::Web(WebBuffer* buffer) : m_buffer(buffer)
{
    // The services are fetched once and kept with the generator, so keepAlive holds the registry
    // and the cache for as long as Render may use them.
    if (const std::function<WebPageServices()> services = g_WebPageServices.Get())
        m_services = services();
    if (m_services.templatesFolder.empty())
        m_services.templatesFolder = QV::GetTemplatesFolder();
}

Web::~Web() = default;

HRESULT Web::SetQuery(const std::wstring& query)
{
    if (query.empty())
        return S_FALSE;
    // The result is not needed, as FromString always returns true.
    m_properties.FromString(query);
    return S_OK;
}

void Web::ReportFailure(HRESULT result)
{
    // The cast makes the code print as unsigned hex: E_FAIL reads 0x80004005, where the signed
    // value would print with a minus sign.
    m_buffer->Append(fmt::format(L"{}: Error code 0x{:x}\n", L"Generation of failed", static_cast<DWORD>(result)));
    m_buffer->Finish();
}

HRESULT WebDefault::Render()
{
    int page = -1;
    std::wstring folder = kDefaultLocation;
    // Reads leave their target alone when the name is absent, so the values set above serve as
    // defaults: no "idx" passes -1 on, and no "loc" means the root.
    m_properties.ReadInt(L"idx", page);
    m_properties.ReadString(L"loc", folder);
    CWebSettings settings;
    settings.Read(m_properties);
    // Without a registry no page can be built, and the answer is finished empty.
    if (m_services.registry != nullptr) {
        CAddressPolicyPreview policy(settings, *m_services.registry, m_services.cache);
        CWebPage webPage(*m_services.registry, m_services.cache, m_services.templatesFolder);
        webPage.Load(settings);
        std::wstring text;
        webPage.RenderIndexPage(policy, folder, page, text);
        m_buffer->Append(text);
    }
    m_buffer->Finish();
    return S_OK;
}

HRESULT WebImage::Render()
{
    std::wstring name;
    int page = -1;
    std::wstring folder = kDefaultLocation;
    // Names in the properties are case-sensitive: this page and the thumbnail read "Name", while
    // the template and file pages read "name".
    m_properties.ReadString(L"Name", name);
    m_properties.ReadInt(L"idx", page);
    m_properties.ReadString(L"loc", folder);
    CWebSettings settings;
    settings.Read(m_properties);
    if (m_services.registry != nullptr) {
        try {
            CAddressPolicyPreview policy(settings, *m_services.registry, m_services.cache);
            CWebPage webPage(*m_services.registry, m_services.cache, m_services.templatesFolder);
            webPage.Load(settings);
            std::wstring text;
            webPage.RenderImagePage(policy, folder, name, page, text);
            // Appended only after the whole page was rendered, so an exception during rendering
            // leaves no half page in the buffer.
            m_buffer->Append(text);
        } catch (const std::exception&) {
            // What was written stays the page; the request still completes.
        }
    }
    m_buffer->Finish();
    return S_OK;
}

HRESULT WebTemplate::Render()
{
    std::wstring name;
    m_properties.ReadString(L"name", name);
    const std::wstring path = QV::ResolveTemplateFile(m_services.templatesFolder, name);
    if (!path.empty()) {
        // Without a registry the tokens cannot be replaced, so an HTML file then takes the other
        // branch and is copied unchanged.
        if (HasHtmlExtension(path) && m_services.registry != nullptr) {
            std::wstring folder = kDefaultLocation;
            m_properties.ReadString(L"loc", folder);
            CWebSettings settings;
            settings.Read(m_properties);
            std::wstring text;
            if (QV::ReadTextFile(path, text)) {
                CAddressPolicyPreview policy(settings, *m_services.registry, m_services.cache);
                CWebPage webPage(*m_services.registry, m_services.cache, m_services.templatesFolder);
                webPage.Load(settings);
                // The text is both input and output: it goes in as the template and is appended as
                // the finished page.
                webPage.RenderTemplatePage(text, folder, policy);
                m_buffer->Append(text);
            }
        } else {
            CopyFileInto(path, *m_buffer);
        }
    }
    m_buffer->Finish();
    return S_OK;
}

HRESULT WebThumbnail::Render()
{
    if (m_services.registry != nullptr) {
        CLoadAny loader(*m_services.registry);
        CWebSettings settings;
        settings.Read(m_properties);
        std::wstring folder = kDefaultLocation;
        std::wstring name;
        DWORD background = 0;
        m_properties.ReadString(L"loc", folder);
        m_properties.ReadString(L"Name", name);
        m_properties.ReadDword(L"bg", background);
        CAddressPolicyPreview policy(settings, *m_services.registry, m_services.cache);
        CWebPage webPage(*m_services.registry, m_services.cache, m_services.templatesFolder);
        webPage.Load(settings);
        QV::Image picture;
        // When no picture can be made, nothing is written and the answer is finished empty.
        if (webPage.MakeThumbnail(loader, policy, folder, name, picture, background)) {
            // Passes the encoder's output into the request's buffer, so it must be written before
            // Finish.
            StreamBuffer stream(*m_buffer);
            loader.Write(L"JPG", stream, picture, QV::g_NullStatus);
        }
    }
    m_buffer->Finish();
    return S_OK;
}

std::wstring WebFile::MimeType() const
{
    // Web views judge style sheets and scripts by their type, so the file's
    // own type is given where its name tells it.
    const std::string type = QV::Platform::ContentTypeOfFileName(m_name);
    // Depends on m_name, so the type is right only after SetQuery. Until then it is that of the
    // default name.
    return type.empty() || type == "application/octet-stream" ? L"text" : QV::Platform::Utf8ToWide(type);
}

HRESULT WebFile::SetQuery(const std::wstring& query)
{
    const HRESULT result = Web::SetQuery(query);
    // Read here and not in Render, because MimeType needs the name too. An empty query or one
    // without "name" keeps the default.
    m_properties.ReadString(L"name", m_name);
    return result;
}

HRESULT WebFile::Render()
{
    // An empty path means that the name gave no file to serve, and the answer is finished empty.
    const std::wstring path = QV::ResolveTemplateFile(m_services.templatesFolder, m_name);
    if (!path.empty())
        CopyFileInto(path, *m_buffer);
    m_buffer->Finish();
    return S_OK;
}
