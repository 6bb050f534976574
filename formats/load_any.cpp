/*
 * Picks an image loader by a file name's extension or, failing that, by the first two bytes of the
 * stream, and runs it for reading, writing, dates and encodings. Loaders are made on first use and
 * cached by key; their settings come from the registry then, and the destructor writes back what
 * has changed since. Read and Write turn a loader's exceptions into the item's error on the
 * status. The save dialog's filter text is built once, together with a list of factories in the
 * same order, and the position lookups rely on that shared order.
 */
#include "formats/load_any.h"

#include <cstring>
#include <map>
#include <vector>
#include <exception>

#include "base/application.h"
#include "base/exceptions.h"
#include "base/file.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/property_archive.h"
#include "base/property_archive_registry.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

constexpr UINT kDecodingText = 431;  // "Decoding %s"
constexpr UINT kUnsupportedText = 443;  // "Failed to load, possibly not an image or unsupported image type"
// Parent section in the settings; each loader has its own section under it, named by its factory's
// key.
constexpr const wchar_t* kLoaderSection = L"Loader";

// Takes what a loader writes as its settings, each value with its kind, and
// writes those that differ from another record into an archive.
class SettingsRecorder final : public QV::IPropertyArchive {
public:
    // Stored as the first byte of each recorded value, so the kind takes part in the comparison:
    // an Int 1 and a Long 1 have the same payload bytes but count as different.
    enum Kind : uint8_t { Binary, String, Bool, Long, Int, Dword };

    // Keeps a reference only, so the map must outlive the recorder.
    explicit SettingsRecorder(std::map<std::wstring, std::vector<uint8_t>, std::less<>>& values) : m_values(values) {}

    bool WriteBinary(std::wstring_view name, const void* data, DWORD size) override
    {
        return Put(name, Binary, data, size);
    }
    // The text is stored without a terminator; its length follows from the size of the record.
    // With two-byte characters, "abc" gives 6 bytes plus the kind byte.
    bool WriteString(std::wstring_view name, std::wstring_view text) override
    {
        return Put(name, String, text.data(), text.size() * sizeof(wchar_t));
    }
    bool WriteBool(std::wstring_view name, bool value) override { return Put(name, Bool, &value, sizeof value); }
    bool WriteLong(std::wstring_view name, LONG value) override { return Put(name, Long, &value, sizeof value); }
    bool WriteInt(std::wstring_view name, int value) override { return Put(name, Int, &value, sizeof value); }
    bool WriteDword(std::wstring_view name, DWORD value) override { return Put(name, Dword, &value, sizeof value); }
    // Nothing is read back from a record, and loaders keep no sections.
    bool ReadBinary(std::wstring_view, void*, DWORD&) override { return false; }
    bool ReadString(std::wstring_view, std::wstring&) override { return false; }
    bool ReadBool(std::wstring_view, bool&) override { return false; }
    bool ReadLong(std::wstring_view, LONG&) override { return false; }
    bool ReadInt(std::wstring_view, int&) override { return false; }
    bool ReadDword(std::wstring_view, DWORD&) override { return false; }
    bool StartWriteSection(std::wstring_view) override { return false; }
    bool StartReadSection(std::wstring_view) override { return false; }
    bool EndWriteSection() override { return false; }
    bool EndReadSection() override { return false; }
    bool FromString(std::wstring_view) override { return false; }
    std::wstring ToString() override { return {}; }

    // Writes every recorded value that `before` does not hold as it is.
    static void WriteChanged(const std::map<std::wstring, std::vector<uint8_t>, std::less<>>& now,
                             const std::map<std::wstring, std::vector<uint8_t>, std::less<>>& before,
                             QV::IPropertyArchive& archive)
    {
        // Goes by the names in the new record only: a name that just the older one holds is
        // neither written nor removed.
        for (const auto& [name, value] : now) {
            if (const auto old = before.find(name); old != before.end() && old->second == value)
                continue;
            // Skips the kind byte. Put always stores one, even for an empty value, so the
            // subtraction cannot wrap and value[0] exists.
            const uint8_t* data = value.data() + 1;
            const std::size_t size = value.size() - 1;
            switch (value[0]) {
            case Binary:
                archive.WriteBinary(name, data, static_cast<DWORD>(size));
                break;
            case String:
                archive.WriteString(name, std::wstring(reinterpret_cast<const wchar_t*>(data), size / sizeof(wchar_t)));
                break;
            case Bool:
                archive.WriteBool(name, Value<bool>(data));
                break;
            case Long:
                archive.WriteLong(name, Value<LONG>(data));
                break;
            case Int:
                archive.WriteInt(name, Value<int>(data));
                break;
            case Dword:
                archive.WriteDword(name, Value<DWORD>(data));
                break;
            default:
                break;
            }
        }
    }

private:
    template <typename T>
    static T Value(const uint8_t* data)
    {
        T value{};
        // Copied rather than read through a cast pointer, because the payload starts one byte into
        // the buffer and so need not be aligned for T.
        std::memcpy(&value, data, sizeof value);
        return value;
    }

    bool Put(std::wstring_view name, Kind kind, const void* data, std::size_t size)
    {
        std::vector<uint8_t> value(1 + size);
        value[0] = kind;
        if (size > 0)
            std::memcpy(value.data() + 1, data, size);
        // A name written twice keeps its last value.
        m_values[std::wstring(name)] = std::move(value);
        return true;
    }

    std::map<std::wstring, std::vector<uint8_t>, std::less<>>& m_values;
};

} // namespace

// Appends the detail of an invalid_file to its message unless it is empty or the same text: "bad
// file" with the detail "no header" becomes "bad file: no header". Other exceptions give their
// message alone. The bytes are taken as UTF-8.
std::wstring LoaderFailureText(const std::exception& error)
{
    std::string text = error.what();
    if (const auto* invalid = dynamic_cast<const QV::invalid_file*>(&error);
        invalid && !invalid->detail().empty() && invalid->detail() != text)
        text += ": " + invalid->detail();
    return QV::Platform::Utf8ToWide(text);
}

// Only the pointer is kept, so the registry must live as long as lookups are made through this
// object.
CLoadAny::CLoadAny(const ImageLoaderRegistry& registry) : m_registry(&registry) {}

CLoadAny::~CLoadAny()
{
    // Must come before the loaders are released, since the current settings are asked from the
    // live objects.
    SaveLoaderSettings();
    m_loaders.clear();
    m_filterFormats.clear();
    if (m_filterText != nullptr)
        QV::FreeCounted(m_filterText);
}

QV::IImageLoaderFactory* CLoadAny::FindFactory(std::wstring_view name) const { return m_registry->FindByKey(name); }

// An unknown name gives 0, which reads as a format with no abilities.
uint32_t CLoadAny::GetFormatFlags(std::wstring_view name) const
{
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    return factory == nullptr ? 0 : factory->GetFlags();
}

// Returns the cached loader for the factory's key, creating and configuring it the first time. The
// cache holds the reference; a caller that needs the loader beyond the cache's hold takes a RefPtr
// of its own.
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
    // Taken after the stored settings were read, so it records what the loader really starts with,
    // defaults included. SaveLoaderSettings compares against this, and a setting nobody touched is
    // never written.
    SettingsRecorder atStart(m_settingsAtStart[key]);
    loader->WriteSettings(&atStart);
    return loader;
}

// The pointer belongs to the cache. Null means an empty name or one the registry does not know.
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

// Tries the loader chosen by name first and the one chosen by signature when that returns false or
// there is none. An exception from the first attempt goes straight to the handler, so a damaged
// file of the right format is reported and not tried again.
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
        // The unsupported message is set only when no loader was found by name either. A loader
        // that ran and returned false leaves the status as it set it.
        if (factory == nullptr) {
            if (!loader)
                ReportUnsupported(stream, name, status);
            return false;
        }
        // ReadStreamSignature has put the stream back to its start, so this attempt sees the whole
        // file whatever the first one consumed.
        loader = GetFactoryLoader(*factory);
        return ReadWith(*loader, name, stream, sink, status);
    } catch (const std::exception& error) {
        // The loaders throw what went wrong; here it becomes the item's error.
        status.SetItemError(LoaderFailureText(error));
        return false;
    }
}

// Prefers the stream's own file name to the name passed in, which may be just an extension. With
// "a.xyz" the error reads "'a.xyz': " and the text; with neither name it is the text alone.
void CLoadAny::ReportUnsupported(QV::IStreamIn& stream, const std::wstring& name, QV::IStatus& status)
{
    std::wstring file;
    stream.GetFileName(file);
    if (file.empty())
        file = name;
    const std::wstring text = g_Application.GetString(kUnsupportedText);
    status.SetItemError(file.empty() ? text : L"'" + file + L"': " + text);
}

// A refusal for an empty, unknown or read-only format gives false without an item error; only an
// exception from the loader sets one here.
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
        status.SetItemError(LoaderFailureText(error));
        return false;
    }
}

// False stands both for a format without a loader and for options the user did not confirm.
bool CLoadAny::ShowLoaderOptions(const std::wstring& name, const QV::Image& preview)
{
    QV::RefPtr<QV::IImageLoader> loader = GetLoader(name);
    return loader && loader->ShowOptionsDialog(preview);
}

// The path's extension serves as the loader name. A file that cannot be opened gives false with
// the sink untouched and no item error set here.
bool CLoadAny::LoadFile(const std::wstring& path, QV::IImageStream& sink, QV::IStatus& status)
{
    QV::CFile file;
    if (!file.OpenRead(path))
        return false;
    const bool result = Read(QV::PathFindExtension(path), file, sink, status);
    // Called after a failed read too, so a sink is finished once for each file that was opened.
    sink.Finish();
    file.Close(nullptr);
    return result;
}

// Asks the loader for the extension first. Only the answer OtherFormat leads on to the loader for
// the content; a loader that knows the format but finds no date settles the matter with false.
bool CLoadAny::ReadDateTaken(const std::wstring& path, FILETIME& taken)
{
    QV::CFile file;
    if (!file.OpenRead(path))
        return false;
    const QV::IImageLoaderFactory* byName = FindFactory(QV::PathFindExtension(path));
    if (byName != nullptr) {
        QV::RefPtr<QV::IImageLoader> loader = GetFactoryLoader(*byName);
        file.Seek(FILE_BEGIN, 0);
        const QV::MetaDataDate found = loader->ReadDateTaken(file, taken);
        if (found != QV::MetaDataDate::OtherFormat)
            return found == QV::MetaDataDate::Found;
    }
    const QV::IImageLoaderFactory* byContent = m_registry->FindBySignature(ReadStreamSignature(file));
    // The same factory has already answered OtherFormat, so asking it again would gain nothing.
    if (byContent == nullptr || byContent == byName)
        return false;
    QV::RefPtr<QV::IImageLoader> loader = GetFactoryLoader(*byContent);
    return loader->ReadDateTaken(file, taken) == QV::MetaDataDate::Found;
}

// The key alone decides the loader, with no fallback to the content. An unknown key or a file that
// cannot be opened gives no value.
std::optional<QV::SourceEncoding> CLoadAny::ReadFileEncoding(const std::wstring& path, std::wstring_view formatKey)
{
    QV::IImageLoader* loader = GetLoader(formatKey);
    QV::CFile file;
    if (loader == nullptr || !file.OpenRead(path))
        return std::nullopt;
    std::optional<QV::SourceEncoding> encoding = loader->ReadEncoding(file);
    file.Close(nullptr);
    return encoding;
}

bool CLoadAny::LoadImageFile(const std::wstring& path, QV::Image& image, QV::IStatus& status)
{
    QV::ImageStream<QV::IImageStream, 1> sink(image);
    return LoadFile(path, sink, status);
}

// The stream stays the caller's: nothing is opened or closed here.
bool CLoadAny::ReadImage(const std::wstring& name, QV::IStreamIn& stream, QV::Image& image, QV::IStatus& status)
{
    QV::ImageStream<QV::IImageStream, 1> sink(image);
    return Read(name, stream, sink, status);
}

// Covers only loaders created by this object. The archive is opened but not created, so without a
// settings key nothing is saved.
void CLoadAny::SaveLoaderSettings()
{
    CPropertyArchiveRegistry archive(Application::GetSettingsKey(), false);
    if (!archive.IsOpen() || !archive.StartWriteSection(kLoaderSection))
        return;
    for (const auto& [key, loader] : m_loaders) {
        SettingValues now;
        SettingsRecorder recorder(now);
        loader->WriteSettings(&recorder);
        const SettingValues& before = m_settingsAtStart[key];
        // Equal records skip the loader before its section is opened.
        if (now == before)
            continue;
        if (archive.StartWriteSection(key)) {
            SettingsRecorder::WriteChanged(now, before, archive);
            // Steps back to the parent section, so that the next loader's section opens beside
            // this one and not inside it.
            archive.EndWriteSection();
        }
    }
    archive.EndWriteSection();
}

// Adds one writable format; formats that are only read are left out. The extensions jpg and jpeg
// with the title "JPEG" and the default jpg give the patterns "*.jpg;*.jpeg" and the display text
// "jpg - JPEG ( *.jpg;*.jpeg)".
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

// Lays out the filter as file dialogs take it: display text and patterns in turn, each ending in a
// null, with one more null after the last. It is built on the first call and reused, so formats
// registered later do not appear. The buffer stays owned by this object.
const wchar_t* CLoadAny::GetFilterString()
{
    if (m_filterText != nullptr)
        return m_filterText;

    FilterEntries entries;
    m_registry->ForEachFactory([&](QV::IImageLoaderFactory* factory) { AddFilterEntry(entries, factory); });

    // Counts characters, not bytes. Each entry needs two terminators: a 26-character display text
    // with 12 characters of patterns takes 26 + 12 + 2 = 40. The spare 16 hold the closing null.
    std::size_t total = 16;
    for (const auto& [display, entry] : entries)
        total += display.size() + entry.first.size() + 2;
    wchar_t* text = static_cast<wchar_t*>(QV::AllocCounted(total * sizeof(wchar_t)));

    wchar_t* out = text;
    const auto append = [&out](const std::wstring& part) {
        // Copies the terminator as well and moves past it, so the parts stay separate strings.
        std::memcpy(out, part.c_str(), (part.size() + 1) * sizeof(wchar_t));
        out += part.size() + 1;
    };
    m_filterFormats.clear();
    for (const auto& [display, entry] : entries) {
        append(display);
        append(entry.first);
        // Filled in the loop that writes the text, so element i belongs to pair i, which the
        // dialog counts as position i + 1. The position lookups depend on this.
        m_filterFormats.push_back(entry.second);
    }
    *out = L'\0';
    m_filterText = text;
    return m_filterText;
}

// Positions count from 1. A read-only format gives -1, and so does one whose entry was replaced by
// another with the same display text.
int CLoadAny::GetFilterIndex(std::wstring_view name)
{
    // Called for its effect: it fills m_filterFormats when the text has not been built yet.
    GetFilterString();
    const QV::IImageLoaderFactory* factory = FindFactory(name);
    if (factory == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_filterFormats.size(); ++i)
        if (m_filterFormats[i] == factory)
            return static_cast<int>(i) + 1;
    return -1;
}

// Position 0, a negative one or one past the list gives an empty text.
std::wstring CLoadAny::GetDefaultExtension(int position)
{
    GetFilterString();
    if (position < 1 || static_cast<std::size_t>(position) > m_filterFormats.size())
        return {};
    return m_filterFormats[static_cast<std::size_t>(position) - 1]->GetDefaultExtension();
}

// The key returned is the one the registry looks up, so it can be passed on as the name to
// GetLoader or Write.
std::wstring CLoadAny::GetFormatKey(int position)
{
    GetFilterString();
    if (position < 1 || static_cast<std::size_t>(position) > m_filterFormats.size())
        return {};
    return m_filterFormats[static_cast<std::size_t>(position) - 1]->GetKey();
}

// The preferred position wins if its format lists the extension, otherwise the lowest one that
// does. With the extension listed at 2 and 5, preferring 5 gives 5 and preferring 1 gives 2. Case
// is ignored, but no leading dot is removed here.
int CLoadAny::GetFilterIndexOfExtension(std::wstring_view extension, int preferred)
{
    GetFilterString();
    const std::wstring wanted = AsciiLowerCase(extension);
    // The range check also covers the caller's preferred position, so 0 or -1 can be passed for no
    // preference.
    const auto hasIt = [&](int position) {
        if (wanted.empty() || position < 1 || static_cast<std::size_t>(position) > m_filterFormats.size())
            return false;
        const QV::IImageLoaderFactory* factory = m_filterFormats[static_cast<std::size_t>(position) - 1];
        for (const std::wstring& listed : SplitExtensionList(factory->GetExtensions()))
            if (AsciiLowerCase(listed) == wanted)
                return true;
        return false;
    };
    if (hasIt(preferred))
        return preferred;
    for (int position = 1; static_cast<std::size_t>(position) <= m_filterFormats.size(); ++position)
        if (hasIt(position))
            return position;
    return -1;
}

// Gives the first two bytes with the first in the low half: a JPEG's FF D8 becomes 0xD8FF, and
// signatures in the registry must follow the same order. The stream is moved to its start before
// and after, whatever its position was.
uint16_t ReadStreamSignature(QV::IStreamIn& stream)
{
    uint8_t bytes[2] = {0, 0};
    DWORD read = 0;
    stream.Seek(FILE_BEGIN, 0);
    // A failed read counts as no bytes, so it gives 0 like an empty stream. A stream of the single
    // byte 42 gives 0x0042.
    if (!stream.Read(bytes, sizeof bytes, &read))
        read = 0;
    // Only the bytes the stream delivered count.
    for (DWORD i = read; i < sizeof bytes; ++i)
        bytes[i] = 0;
    stream.Seek(FILE_BEGIN, 0);
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
