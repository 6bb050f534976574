/*
 * Supplies the program's shared services: texts, help pages, icon keys and caches, property names,
 * log lines, and the start and stop of the image libraries. Startup must run to its end before
 * Shutdown does anything, and Shutdown stops the libraries in reverse order. The icon caches, the
 * log and the last operation share m_lock, while the property names have a lock of their own and
 * are built on first use.
 */
#include "base/application.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "base/bug_report.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/referenced.h"
#include "base/shell_open.h"
#include "base/simple_mapi.h"
#include "platform/file_handle.h"
#include "platform/format.h"
#include "platform/freeimage.h"
#include "platform/seam.h"
#include "platform/string_table.h"
#include "platform/text.h"
#include "platform/xmp_toolkit.h"

namespace {

constexpr UINT kStartedAt = 588;
constexpr UINT kMailFailed = 558;
// Sizes both tables below. A new property needs a row in kProperties and a place in
// kEnumerationOrder: std::array accepts a short initializer and zero-fills the rest, which would
// leave null text pointers and list id 0 twice.
constexpr int kPropertyCount = 20;

// name is read only when stringId is 0, so rows with a string id leave it null; column is a fixed
// caption that never goes through the string table.
struct PropertyText {
    UINT stringId; // 0: the literal name below
    const wchar_t* name;
    const wchar_t* column;
};

// Indexed by property id.
constexpr std::array<PropertyText, kPropertyCount> kProperties{{
    {231, nullptr, L"Name"},
    {232, nullptr, L"Type"},
    {233, nullptr, L"Size"},
    {234, nullptr, L"Modified"},
    {235, nullptr, L"Created"},
    {236, nullptr, L"Path"},
    {549, nullptr, L"Modified"},
    {550, nullptr, L"Created"},
    {555, nullptr, L"Width"},
    {556, nullptr, L"Height"},
    {554, nullptr, L"Depth"},
    {343, nullptr, L"Title"},
    {0, L"Aperture", L"Aperture"},
    {0, L"Iso Speed", L"Iso"},
    {0, L"White Balance", L"White Bal"},
    {0, L"Exposure Time", L"Exposure"},
    {0, L"Focal Length", L"Focal Len"},
    {0, L"Date Taken", L"Taken"},
    {0, L"Description", L"Description"},
    {0, L"Object Name", L"Object Name"},
}};

// The order in which the properties are offered to a user.
constexpr std::array<int, kPropertyCount> kEnumerationOrder{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 12, 13, 14, 15, 16, 17, 18};

// File types whose files carry icons of their own.
constexpr std::array<const wchar_t*, 5> kOwnIconTypes{L"x.EXE", L"x.LNK", L"x.SCR", L"x.DLL", L"x.COM"};

bool IsPropertyId(int id)
{
    return id >= 0 && id < kPropertyCount;
}

std::wstring LocalTimeOfDay()
{
    // localtime_r, unlike localtime, is not required to load the time zone itself.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return QV::Platform::FormatString(L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

unsigned MillisecondTickCount()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps after about 49.7 days; as a seed it only
    // has to vary.
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The Help button of the program's message boxes.
} // namespace

Application::Application() = default;

Application::~Application() = default;

const wchar_t* Application::GetString(UINT id) const
{
    // The table is compiled into the program and never changes, so its texts
    // already have the lifetime and identity that callers rely on.
    const wchar_t* text = QV::Platform::FindString(id);
    if (text == nullptr || *text == L'\0')
        throw std::runtime_error("Invalid string table entry");
    return text;
}

std::wstring Application::GetHelpFilePath(const std::wstring& path)
{
    std::wstring folder = path;
    QV::StripFileName(folder);
    return QV::MakePath(folder, L"help", L"");
}

std::wstring Application::GetHelpPagePath(const std::wstring& helpFolder, DWORD contextId)
{
    // Id 42 tries "42.html" in the help folder; id 0 skips the disk check and goes straight to the
    // index.
    if (contextId != 0) {
        std::wstring page = QV::MakePath(helpFolder, QV::Platform::FormatString(L"%u", contextId), L"html");
        if (QV::Platform::PathExists(page))
            return page;
    }
    return QV::MakePath(helpFolder, L"index", L"html");
}

void Application::ShowHelp(DWORD contextId)
{
    QV::ShellOpenOrExplain(GetHelpPagePath(GetHelpFilePath(QV::GetModuleFileName()), contextId));
}

int Application::FindTypeIcon(int32_t extensionKey)
{
    QV::CAutoLock lock(m_lock);
    // find rather than operator[], which would insert index 0 for an unknown type and make the
    // next lookup take it for a cached icon.
    auto it = m_typeIcons.find(extensionKey);
    return it == m_typeIcons.end() ? -1 : it->second;
}

void Application::SetTypeIcon(int32_t extensionKey, int index)
{
    QV::CAutoLock lock(m_lock);
    m_typeIcons[extensionKey] = index;
}

bool Application::IsSharedIconType(int32_t extensionKey)
{
    QV::CAutoLock lock(m_lock);
    // Filled on first use, and again if asked after Shutdown has emptied it. The keys come from
    // GetExtensionKey, so they match those the callers pass in.
    if (m_sharedIconExclusions.empty())
        for (const wchar_t* name : kOwnIconTypes)
            m_sharedIconExclusions.insert(GetExtensionKey(name));
    return m_sharedIconExclusions.count(extensionKey) == 0;
}

int32_t Application::GetExtensionKey(const std::wstring& fileName)
{
    const auto slash = fileName.rfind(L'/');
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    // Searched in the whole path, so the dot may belong to a folder: in "a.b/c" it is at 1 while
    // the name starts at 4, and the key is 0.
    const auto dot = fileName.rfind(L'.');
    // A dot that begins the name marks a hidden file, not an extension.
    if (dot == std::wstring::npos || dot <= nameStart)
        return 0;
    // Packs up to two characters, the first in the higher place: "a.jpeg" gives 'J' 74 and 'P' 80,
    // so 74 * 256 + 80 = 19024. A single character gives its own code ("x.c" is 67), and a name
    // ending in a dot gives 0.
    int32_t key = 0;
    for (std::size_t i = dot + 1; i < fileName.size() && i < dot + 3; ++i) {
        wchar_t c = fileName[i];
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        key = key * 256 + static_cast<int32_t>(c);
    }
    return key;
}

int32_t Application::GetExtensionKeyOfFileName(std::string_view fileName)
{
    // Expects a bare name, not a path: no slash is looked for.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return 0;
    const std::string_view extension = fileName.substr(dot + 1, 2);
    // An extension that starts with plain ASCII is its own text; anything
    // else is decoded as the whole name would be.
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (!std::all_of(extension.begin(), extension.end(), ascii))
        return GetExtensionKey(QV::Platform::FileNameToWide(fileName));
    // Must stay in step with the loop in GetExtensionKey, or one file type would get two keys in
    // the icon cache.
    int32_t key = 0;
    for (char c : extension) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        key = key * 256 + static_cast<int32_t>(c);
    }
    return key;
}

std::wstring Application::GetPropertyName(int id)
{
    if (!IsPropertyId(id))
        return {};
    // Held over the check, the fill and the copy that is returned, so two first callers build the
    // map once.
    std::lock_guard lock(m_propertyNamesLock);
    if (m_propertyNames.empty())
        FillPropertyNames();
    return m_propertyNames[id];
}

void Application::FillPropertyNames()
{
    // The caller holds m_propertyNamesLock. GetString can throw, so the names are gathered in a
    // local map: after a failure m_propertyNames is still empty and the next call tries again.
    std::map<int, std::wstring> names;
    for (int id = 0; id < kPropertyCount; ++id) {
        const PropertyText& property = kProperties[id];
        names[id] = property.stringId != 0 ? GetString(property.stringId) : property.name;
    }
    m_propertyNames = std::move(names);
}

std::wstring Application::GetColumnName(int id)
{
    // Captions are not unique: ids 3 and 6 both give "Modified", 4 and 7 both "Created".
    return IsPropertyId(id) ? kProperties[id].column : L"";
}

void Application::EnumProperties(QV::IImageMetaDataClient& client)
{
    for (int id : kEnumerationOrder)
        client.AddProperty(id, GetPropertyName(id));
}

void Application::Log(const std::wstring& line)
{
    QV::CAutoLock lock(m_lock);
    g_StartupLog += line;
    g_StartupLog += L"\r\n";
}

void Application::SetLastOperation(const std::wstring& file, const std::wstring& operation)
{
    // Both texts change under one lock, so a reader holding it sees a file and an operation that
    // belong together.
    QV::CAutoLock lock(m_lock);
    g_LastOperation = operation;
    g_LastFile = file;
}

void Application::SendBugReport()
{
    QV::CSimpleMapi mapi;
    // The report is built only after the mail client has loaded; either failure ends in the same
    // message box.
    if (!mapi.Load() || !mapi.SendMail(std::string(), L"Quorvandale Bug Report", BugReport::Build()))
        QV::CMessageBox().Show(kMailFailed, MB_ICONHAND | MB_HELP);
}

std::wstring Application::GetSettingsKey()
{
    return L"Software\\Quorvandale\\Quorvandale231";
}

namespace {

QV::Seam<Application::TextHeightMeasure> g_textHeightMeasure{"TextHeightMeasure"};

} // namespace

void Application::SetTextHeightMeasure(TextHeightMeasure measure) { g_textHeightMeasure.Install(measure); }

void Application::Startup()
{
    // The string table entry is itself the format for the time. If it is missing, GetString throws
    // here, before any library is running and would have to be stopped.
    Log(QV::Platform::FormatString(GetString(kStartedAt), LocalTimeOfDay()));
    std::srand(MillisecondTickCount());
    FreeImage_Initialise(FALSE);
    if (const TextHeightMeasure measure = g_textHeightMeasure.Get())
        m_textHeight = measure();
    // An exception leaves m_started false, so a later Shutdown would do nothing; FreeImage has to
    // be stopped on the spot.
    try {
        QV::Platform::InitialiseXmpToolkit();
    } catch (...) {
        FreeImage_DeInitialise();
        throw;
    }
    m_started = true;
}

void Application::Shutdown()
{
    if (!m_started)
        return;
    QV::SetMessageBoxHelp(nullptr);
    {
        QV::CAutoLock lock(m_lock);
        m_sharedIconExclusions.clear();
        m_typeIcons.clear();
    }
    QV::Platform::TerminateXmpToolkit();
    FreeImage_DeInitialise();
    m_started = false;
}

namespace QV {

std::wstring MakePath(const std::wstring& folder, const std::wstring& fileName, const std::wstring& extension)
{
    std::wstring path = folder;
    // An empty folder gets no slash, so the result stays relative ("a.txt") instead of starting at
    // the root.
    if (!path.empty() && path.back() != L'/')
        path += L'/';
    path += fileName;
    if (!extension.empty()) {
        if (extension.front() != L'.')
            path += L'.';
        path += extension;
    }
    return path;
}

std::wstring GetModuleFileName()
{
    std::string target(256, '\0');
    for (;;) {
        // readlink adds no terminator and cuts a long path without an error, so a result that
        // fills the buffer may be incomplete: a 256-byte path is read again with 512.
        const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return Platform::Utf8ToWide(target);
        }
        target.resize(target.size() * 2);
    }
}

} // namespace QV
