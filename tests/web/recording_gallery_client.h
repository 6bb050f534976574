// A gallery client for tests: records every call as one line ("CopyFile: /t/a.css",
// "WriteIndexPage: /p 1") and keeps the page texts it was handed, by file.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/recording_status.h"
#include "base/status.h"
#include "web/gallery_client.h"

namespace QV::Test {

class RecordingGalleryClient : public CGalleryClient {
public:
    std::vector<std::wstring> calls;
    // Page texts by "<folder>|<page>" for index pages, "<folder>|frame" for
    // frame hosts and "<folder>|<name>" for image pages.
    std::map<std::wstring, std::wstring> pages;
    // EnterFolder hands the sub-folder to this when set (the writer's walk).
    std::function<bool(const std::wstring& folder, const std::wstring& name, IStatus& status)> enterFolder;
    // WriteThumbnail hands the item to this when set (the writer makes the picture).
    std::function<bool(CLoadAny& loader, const std::wstring& folder, const std::wstring& name)> writeThumbnail;

    bool BeginFolder(bool hasFrameHost) override
    {
        calls.push_back(std::wstring(L"BeginFolder: ") + (hasFrameHost ? L"frame host" : L"no frame host"));
        return true;
    }
    bool EnterFolder(const std::wstring& folder, const std::wstring& name, IStatus& status) override
    {
        calls.push_back(L"EnterFolder: " + folder + L" " + name);
        return enterFolder ? enterFolder(folder, name, status) : true;
    }
    bool CopyFile(const std::wstring& source, int flag, std::wstring&) override
    {
        calls.push_back(L"CopyFile: " + source + L" " + std::to_wstring(flag));
        return true;
    }
    bool WriteFrameHost(const std::wstring& folder, const std::wstring& page, IStatus&) override
    {
        calls.push_back(L"WriteFrameHost: " + folder);
        pages[folder + L"|frame"] = page;
        return true;
    }
    bool WriteIndexPage(const std::wstring& folder, int pageNumber, const std::wstring& page, IStatus&) override
    {
        calls.push_back(L"WriteIndexPage: " + folder + L" " + std::to_wstring(pageNumber));
        pages[folder + L"|" + std::to_wstring(pageNumber)] = page;
        return true;
    }
    bool WriteImagePage(const std::wstring& folder, const std::wstring& name, bool isFolder, const std::wstring& page,
                        IStatus&) override
    {
        calls.push_back(L"WriteImagePage: " + folder + L" " + name + (isFolder ? L" (folder)" : L""));
        pages[folder + L"|" + name] = page;
        return true;
    }
    bool CopyPicture(const std::wstring& folder, const std::wstring& name, IStatus&) override
    {
        calls.push_back(L"CopyPicture: " + folder + L" " + name);
        return true;
    }
    bool WriteThumbnail(CLoadAny& loader, const std::wstring& folder, const std::wstring& name, COLORREF background,
                        IStatus&) override
    {
        calls.push_back(L"WriteThumbnail: " + folder + L" " + name + L" " + std::to_wstring(background));
        return writeThumbnail ? writeThumbnail(loader, folder, name) : true;
    }

    // The recorded calls of one operation, without its name.
    std::vector<std::wstring> Of(const std::wstring& operation) const { return CallsOf(calls, operation); }
};

} // namespace QV::Test
