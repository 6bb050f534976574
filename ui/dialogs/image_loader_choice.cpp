/*
 * Keeps a list of writable formats, the selected entry and one loader that carries the chosen
 * format's options. ReadSavedKey or SetSavedKey must come before FillLoaderList, which uses the
 * saved key to pick the entry. The loader is made late, by EnsureLoader, when options are shown or
 * a choice is saved. WriteLoaderChoice then stores what that loader holds in the same nested
 * sections EnsureLoader reads.
 */
#include "ui/dialogs/image_loader_choice.h"

#include "base/application.h"
#include "base/property_archive_registry.h"
#include "imaging/image.h"

namespace QV {
namespace {

constexpr const wchar_t* kLoaderValue = L"Loader";

} // namespace

ImageLoaderChoice::ImageLoaderChoice(const ImageLoaderRegistry& registry, std::wstring section)
    : m_registry(registry), m_section(std::move(section))
{
}

void ImageLoaderChoice::ReadSavedKey()
{
    // Cleared first, so that a key from an earlier call does not survive when the settings cannot
    // be read.
    m_savedKey.clear();
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen() || !archive.StartReadSection(m_section))
        return;
    std::wstring key;
    if (archive.ReadString(kLoaderValue, key))
        m_savedKey = key;
    archive.EndReadSection();
}

bool ImageLoaderChoice::FillLoaderList()
{
    m_entries.clear();
    m_selected = 0;
    return m_registry.ForEachFactory([this](IImageLoaderFactory* factory) { AddLoaderItem(factory); });
}

bool ImageLoaderChoice::AddLoaderItem(IImageLoaderFactory* factory)
{
    if ((factory->GetFlags() & IImageLoaderFactory::FlagCanWrite) == 0)
        return true;
    m_entries.push_back({factory->GetDefaultExtension() + L" - " + factory->GetTitle(), factory});
    // The index counts listed entries, not the registry's formats: if the third writable format
    // matches, 2 is selected however many were skipped before it. Case is ignored for ASCII
    // letters.
    if (!m_savedKey.empty() && AsciiLowerCase(factory->GetKey()) == AsciiLowerCase(m_savedKey))
        m_selected = static_cast<int>(m_entries.size()) - 1;
    return true;
}

IImageLoaderFactory* ImageLoaderChoice::GetFactory(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return nullptr;
    return m_entries[static_cast<std::size_t>(index)].factory;
}

bool ImageLoaderChoice::HasOptions(int index) const
{
    const IImageLoaderFactory* factory = GetFactory(index);
    return factory != nullptr && (factory->GetFlags() & IImageLoaderFactory::FlagOptions) != 0;
}

void ImageLoaderChoice::EnsureLoader(int index)
{
    IImageLoaderFactory* factory = GetFactory(index);
    if (factory == nullptr)
        return;
    m_selected = index;
    // Choosing the same format again keeps its loader, and with it options the user has changed
    // but not yet saved. Only another format makes a new loader, which then reads the stored
    // options.
    if (factory != m_factory) {
        m_factory = factory;
        m_loader = nullptr;
    }
    if (m_loader)
        return;
    m_loader = factory->CreateLoader();
    // Read only: a format never chosen before has nothing stored yet.
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen() || !archive.StartReadSection(m_section))
        return;
    if (archive.StartReadSection(factory->GetKey())) {
        m_loader->ReadSettings(&archive);
        archive.EndReadSection();
    }
    archive.EndReadSection();
}

void ImageLoaderChoice::ShowFormatOptions(int index)
{
    EnsureLoader(index);
    if (m_loader)
        m_loader->ShowOptionsDialog(Image());
}

bool ImageLoaderChoice::SaveLoaderChoice(int index)
{
    EnsureLoader(index);
    return WriteLoaderChoice(true);
}

bool ImageLoaderChoice::SaveLoaderOptions() const { return WriteLoaderChoice(false); }

bool ImageLoaderChoice::WriteLoaderChoice(bool withKey) const
{
    // EnsureLoader sets m_factory before it makes a loader, so a loader here means that the
    // factory is there too.
    if (!m_loader)
        return false;
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
    if (!archive.IsOpen() || !archive.StartWriteSection(m_section))
        return false;
    // Without the key this starts as true and writes nothing. A failed key write still lets the
    // options below be written, but the result stays false.
    bool written = !withKey || archive.WriteString(kLoaderValue, m_factory->GetKey());
    if (archive.StartWriteSection(m_factory->GetKey())) {
        m_loader->WriteSettings(&archive);
        archive.EndWriteSection();
    } else {
        written = false;
    }
    archive.EndWriteSection();
    return written;
}

} // namespace QV
