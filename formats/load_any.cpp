#include "formats/load_any.h"

#include <cstring>
#include <exception>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/property_archive_registry.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

constexpr UINT kDecodingText = 431;  // "Decoding %s"
constexpr UINT kUnsupportedText = 443;  // "Failed to load, posibly not an image or unsupported image type"
constexpr const wchar_t* kLoaderSection = L"Loader";

// What went wrong, as the item's error: the text, and an undecodable file's
// detail after it.
std::wstring FailureText(const std::exception& error)
{
    std::string text = error.what();
    if (const auto* invalid = dynamic_cast<const QV::invalid_file*>(&error); invalid && !invalid->detail().empty())
        text += ": " + invalid->detail();
    return QV::Platform::Utf8ToWide(text);
}

} // namespace

CLoadAny::CLoadAny(const ImageLoaderRegistry& registry) : m_registry(&registry) {}

CLoadAny::~CLoadAny()
{
    SaveLoaderSettings();
    m_loaders.clear();
    m_filterFormats.clear();
    if (m_filterText != nullptr)
        QV::FreeCounted(m_filterText);
}

QV::IImageLoaderFactory* CLoadAny::FindFactory(std::wstring_view name) const { return m_registry->FindByKey(name); }

uint32_t CLoadAny::GetFormatFlags(std::wstring_view name) const
{
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    return factory == nullptr ? 0 : factory->GetFlags();
}

QV::IImageLoader* CLoadAny::GetFactoryLoader(const QV::IImageLoaderFactory& factory)
{
    const std::wstring key = factory.GetKey();
    if (const auto cached = m_loaders.find(key); cached != m_loaders.end())
        return cached->second.get();

    QV::RefPtr<QV::IImageLoader> created(factory.CreateLoader());
    QV::IImageLoader* loader = m_loaders.emplace(key, std::move(created)).first->second.get();
    // Open only: on a first start nothing is created under a missing settings key.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (archive.IsOpen() && archive.StartWriteSection(kLoaderSection) && archive.StartWriteSection(key))
        loader->ReadSettings(&archive);
    return loader;
}

QV::IImageLoader* CLoadAny::GetLoader(std::wstring_view name)
{
    if (name.empty())
        return nullptr;
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    return factory == nullptr ? nullptr : GetFactoryLoader(*factory);
}

bool CLoadAny::ReadWith(QV::IImageLoader& loader, const std::wstring& name, QV::IStreamIn& stream,
                        QV::IImageStream& sink, QV::IStatus& status)
{
    status.SetStatusText(QV::Platform::FormatString(g_Application.GetString(kDecodingText), loader.GetTitle()));
    return loader.Read(name, stream, sink, status);
}

bool CLoadAny::Read(const std::wstring& name, QV::IStreamIn& stream, QV::IImageStream& sink, QV::IStatus& status)
{
    try {
        // Held for the read, so that the loader outlives it whatever the cache does.
        QV::RefPtr<QV::IImageLoader> loader = GetLoader(name);
        if (loader && ReadWith(*loader, name, stream, sink, status))
            return true;

        // Also when the format by name is the signature's: a JPEG that its loader
        // could not read from where the stream stood is read once more from the start.
        const QV::IImageLoaderFactory* factory = m_registry->FindBySignature(ReadStreamSignature(stream));
        if (factory == nullptr) {
            if (!loader)
                ReportUnsupported(stream, name, status);
            return false;
        }
        loader = GetFactoryLoader(*factory);
        return ReadWith(*loader, name, stream, sink, status);
    } catch (const std::exception& error) {
        // The loaders throw what went wrong; here it becomes the item's error.
        status.SetItemError(FailureText(error));
        return false;
    }
}

void CLoadAny::ReportUnsupported(QV::IStreamIn& stream, const std::wstring& name, QV::IStatus& status)
{
    std::wstring file;
    stream.GetFileName(file);
    if (file.empty())
        file = name;
    const std::wstring text = g_Application.GetString(kUnsupportedText);
    status.SetItemError(file.empty() ? text : L"'" + file + L"': " + text);
}

bool CLoadAny::Write(const std::wstring& name, QV::IStreamOut& stream, const QV::Image& image, QV::IStatus& status)
{
    if (name.empty())
        return false;
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    // A format that cannot be written is refused here, before its loader sees
    // the stream, so that the front end and the save dialog's list agree.
    if (factory == nullptr || (factory->GetFlags() & QV::IImageLoaderFactory::FlagCanWrite) == 0)
        return false;
    try {
        QV::RefPtr<QV::IImageLoader> loader = GetFactoryLoader(*factory);
        return loader->Write(name, stream, image, status);
    } catch (const std::exception& error) {
        status.SetItemError(FailureText(error));
        return false;
    }
}

bool CLoadAny::ShowLoaderOptions(const std::wstring& name, const QV::Image& preview)
{
    QV::RefPtr<QV::IImageLoader> loader = GetLoader(name);
    return loader && loader->ShowOptionsDialog(preview);
}

bool CLoadAny::LoadFile(const std::wstring& path, QV::IImageStream& sink, QV::IStatus& status)
{
    QV::CFile file;
    if (!file.OpenRead(path))
        return false;
    const bool result = Read(QV::PathFindExtension(path), file, sink, status);
    sink.Finish();
    file.Close(nullptr);
    return result;
}

bool CLoadAny::LoadImageFile(const std::wstring& path, QV::Image& image, QV::IStatus& status)
{
    QV::ImageStream<QV::IImageStream, 1> sink(image);
    return LoadFile(path, sink, status);
}

bool CLoadAny::ReadImage(const std::wstring& name, QV::IStreamIn& stream, QV::Image& image, QV::IStatus& status)
{
    QV::ImageStream<QV::IImageStream, 1> sink(image);
    return Read(name, stream, sink, status);
}

void CLoadAny::SaveLoaderSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen() || !archive.StartWriteSection(kLoaderSection))
        return;
    for (const auto& [key, loader] : m_loaders) {
        if (archive.StartWriteSection(key)) {
            loader->WriteSettings(&archive);
            archive.EndWriteSection();
        }
    }
    archive.EndWriteSection();
}

void CLoadAny::AddFilterEntry(FilterEntries& entries, QV::IImageLoaderFactory* factory)
{
    if ((factory->GetFlags() & QV::IImageLoaderFactory::FlagCanWrite) == 0)
        return;
    std::wstring patterns;
    for (const std::wstring& extension : SplitExtensionList(factory->GetExtensions())) {
        if (!patterns.empty())
            patterns += L';';
        patterns += L"*." + AsciiLowerCase(extension);
    }
    const std::wstring display =
        factory->GetDefaultExtension() + L" - " + factory->GetTitle() + L" ( " + patterns + L")";
    // Two formats with the same display text make one entry: the later one.
    entries[display] = {patterns, factory};
}

const wchar_t* CLoadAny::GetFilterString()
{
    if (m_filterText != nullptr)
        return m_filterText;

    FilterEntries entries;
    m_registry->ForEachFactory([&](QV::IImageLoaderFactory* factory) { AddFilterEntry(entries, factory); });

    std::size_t total = 16;
    for (const auto& [display, entry] : entries)
        total += display.size() + entry.first.size() + 2;
    wchar_t* text = static_cast<wchar_t*>(QV::AllocCounted(total * sizeof(wchar_t)));

    wchar_t* out = text;
    const auto append = [&out](const std::wstring& part) {
        std::memcpy(out, part.c_str(), (part.size() + 1) * sizeof(wchar_t));
        out += part.size() + 1;
    };
    m_filterFormats.clear();
    for (const auto& [display, entry] : entries) {
        append(display);
        append(entry.first);
        m_filterFormats.push_back(entry.second);
    }
    *out = L'\0';
    m_filterText = text;
    return m_filterText;
}

int CLoadAny::GetFilterIndex(std::wstring_view name)
{
    GetFilterString();
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    if (factory == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_filterFormats.size(); ++i)
        if (m_filterFormats[i] == factory)
            return static_cast<int>(i) + 1;
    return -1;
}

std::wstring CLoadAny::GetDefaultExtension(int position)
{
    GetFilterString();
    if (position < 1 || static_cast<std::size_t>(position) > m_filterFormats.size())
        return {};
    return m_filterFormats[static_cast<std::size_t>(position) - 1]->GetDefaultExtension();
}

uint16_t ReadStreamSignature(QV::IStreamIn& stream)
{
    uint8_t bytes[2] = {0, 0};
    DWORD read = 0;
    stream.Seek(FILE_BEGIN, 0);
    if (!stream.Read(bytes, sizeof bytes, &read))
        read = 0;
    // Only the bytes the stream delivered count.
    for (DWORD i = read; i < sizeof bytes; ++i)
        bytes[i] = 0;
    stream.Seek(FILE_BEGIN, 0);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
