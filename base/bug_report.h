// The plain-text bug report: the version, the dates, the file and operation that
// were under way, the system's description and the program's start-up log. Mailed
// on request from the Help menu and with the crash report of an earlier run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system_info.h"

class BugReport {
public:
    // Everything the report tells, gathered by the caller.
    struct Facts {
        std::wstring reportDate; // the user's short date, a blank, the time of day
        std::wstring buildDate;
        std::wstring lastFile;
        std::wstring lastOperation;
        std::wstring startupLog;
        std::optional<std::wstring> operatingSystem; // no line without it
        QV::Platform::MemoryStatus memory;
        int lastError = 0; // errno when the report was asked for
        std::wstring lastErrorMessage;
        std::vector<QV::Platform::LibraryVersion> libraries;
        // Written as "~" wherever a path of the report starts with it.
        std::wstring homeFolder;
    };

    // The report of the running program: the system's facts now and the
    // application's last file, last operation and start-up log.
    static std::wstring Build();
    // The report text of the facts. The user's home folder is written as "~"
    // in every path of it: the report is promised to carry nothing personal.
    static std::wstring Build(const Facts& facts);
    // The facts of the running system now; the last file, the last operation
    // and the start-up log are left empty for the caller.
    static Facts GatherSystemFacts(int lastError);
    // The text with `home` written as "~" wherever a path starts with it (the
    // folder itself, or followed by '/'), not where it is only part of a
    // longer name; unchanged when `home` is empty or the root.
    static std::wstring HideHomeFolder(std::wstring_view text, std::wstring_view home);

private:
    void AppendLine(const std::wstring& name, const std::wstring& value);
    void AppendBlock(const std::wstring& text);
    void AppendMemoryLine(const wchar_t* name, ULONGLONG total, ULONGLONG available);

    std::wstring m_text;
};
