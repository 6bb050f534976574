// The one process-wide application object: resource strings by id, the help,
// the per-extension icon cache, the image property names, the settings record,
// the start-up log and the last operation, and the start-up and shut-down steps
// that the entry function calls around its message loop. Reached through
// g_Application (base/process_globals.h); safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/application_settings.h"
#include "base/image_meta_data_client.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The text of string resource `id`. The same id always gives the same
    // pointer, valid for the life of the process. Throws std::runtime_error
    // "Invalid string table entry" for a missing or empty entry.
    const wchar_t* GetString(UINT id) const;

    // The help folder beside the program whose file is `path` (any name).
    static std::wstring GetHelpFilePath(const std::wstring& path);
    // The page of `contextId` in the help folder: "<id>.html", or the index
    // for id 0 and for ids without a page of their own.
    static std::wstring GetHelpPagePath(const std::wstring& helpFolder, DWORD contextId);
    // Opens the help page of `contextId` in the user's browser; a browser shows
    // its own errors, and when none could be started an error box says why.
    void ShowHelp(DWORD contextId);

    // The system icon index cached for a file type, or -1.
    int FindTypeIcon(int32_t extensionKey);
    void SetTypeIcon(int32_t extensionKey, int index);
    // False for the types whose files carry icons of their own (programs,
    // links, screen savers, libraries), whose icon must not be shared.
    bool IsSharedIconType(int32_t extensionKey);
    // Whether a type icon found for a key may go into the cache for every file
    // of that type: the same answer as IsSharedIconType.
    bool IsIconCacheable(int32_t extensionKey) { return IsSharedIconType(extensionKey); }
    // The key of a file name's extension in the icon cache: its first two
    // characters after the dot, upper-cased ("a.jpeg" and "b.JPG" share a key);
    // 0 without an extension (".profile" has none).
    static int32_t GetExtensionKey(const std::wstring& fileName);
    // The same key of an on-disk name given as its bytes (what the file
    // system lists), without making text of the whole name.
    static int32_t GetExtensionKeyOfFileName(std::string_view fileName);

    // Display name and column caption of an image property id (0 to 19);
    // empty for any other id.
    std::wstring GetPropertyName(int id);
    static std::wstring GetColumnName(int id);
    // Hands every property to `client`: 0 to 11, then 19, then 12 to 18.
    void EnumProperties(QV::IImageMetaDataClient& client);

    // Appends `line` to the start-up log.
    void Log(const std::wstring& line);
    // Records the file and the operation under way for the bug report.
    void SetLastOperation(const std::wstring& file, const std::wstring& operation);
    // Guards the icon cache, the log and the last operation; the bug report
    // copies the log texts under it.
    CComAutoCriticalSection& GetLock() { return m_lock; }
    // Mails the bug report to support through the user's mail client; an error
    // box says when there is no mail client or the mail did not reach it.
    void SendBugReport();

    // Measures the height of the text "X" in the renderer's interface font;
    // the drawing library provides it (QV::MeasureStartupTextHeight) and the
    // entry function installs it before Startup. Without one the height stays 0.
    using TextHeightMeasure = int (*)();
    static void SetTextHeightMeasure(TextHeightMeasure measure);
    // The height in pixels of one line of interface text, measured by Startup.
    int GetTextHeight() const { return m_textHeight; }

    // Guards the first build of the folder model's fixed extension tables, so
    // that two threads using them first build each once.
    CComAutoCriticalSection& GetExtensionTableLock() { return m_extensionTableLock; }

    static std::wstring GetSettingsKey();
    // The settings, read and written on the user-interface thread. Once worker
    // threads run, the user-interface thread changes them only through
    // ChangeSettings, and workers read them only through SettingValue (or take
    // a value at the start of a pass and keep it for the pass).
    const ApplicationSettings& Settings() const { return m_settings; }
    template <class T>
    T SettingValue(T ApplicationSettings::*field)
    {
        std::lock_guard lock(m_settingsLock);
        return m_settings.*field;
    }
    template <class Read>
    void ReadSettings(Read&& read)
    {
        std::lock_guard lock(m_settingsLock);
        read(static_cast<const ApplicationSettings&>(m_settings));
    }
    template <class Change>
    void ChangeSettings(Change&& change)
    {
        std::lock_guard lock(m_settingsLock);
        change(m_settings);
    }

    // Called by the entry function before the main window exists: logs the
    // start time, seeds the C random generator, starts the image libraries and
    // measures the text height.
    void Startup();
    // Called after the message loop: empties the caches and stops the image
    // libraries. Does nothing when Startup did not run.
    void Shutdown();

private:
    void FillPropertyNames();

    std::map<int32_t, int> m_typeIcons;
    std::set<int32_t> m_sharedIconExclusions;
    std::mutex m_propertyNamesLock;
    std::map<int, std::wstring> m_propertyNames;
    ApplicationSettings m_settings;
    std::mutex m_settingsLock;
    CComAutoCriticalSection m_lock;
    int m_textHeight = 0;
    CComAutoCriticalSection m_extensionTableLock;
    bool m_started = false;
};

namespace QV {

// Joins a folder, a file name and an extension: a '/' is added after a folder
// that lacks one and a '.' before an extension that lacks one.
std::wstring MakePath(const std::wstring& folder, const std::wstring& fileName, const std::wstring& extension);

// The full path of the running program's file.
std::wstring GetModuleFileName();

} // namespace QV
