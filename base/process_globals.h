// The objects that live from before the entry function until the process ends,
// built in one fixed order and destroyed in the reverse order at exit. The
// names below are bound at compile time, so any code may use them; the objects
// are ready once the program's static initialisation has run. Globals that
// need the toolkit are made after it starts (base/wx/toolkit_globals.h).
#pragma once

#include <string>

#include "base/application.h"
#include "base/crash_report.h"
#include "base/image_window_flags.h"
#include "base/mail_state.h"
#include "base/search_criteria.h"
#include "base/web_page_registry.h"
#include "platform/event.h"

// The build order is the order of the members: the language builds members in
// declaration order and destroys them in reverse.
struct ProcessGlobals {
    ProcessGlobals();

    Application application;
    // Writes a dump of every fatal fault, with the three texts below as they
    // are at that moment.
    CrashReport::Installation crashFilter{{&lastFile, &lastOperation, &startupLog}};
    // The texts that end the bug report, written under the application's lock.
    std::wstring lastFile;
    std::wstring lastOperation;
    std::wstring startupLog;
    // Separates the parts of the photo service's uploads: "--", 32 random
    // upper-case hexadecimal digits and "-BOUNDARY".
    std::wstring multipartBoundary;
    // Set by the main window when it closes; every worker thread waits on it.
    QV::Platform::Event stopEvent{true, false};
    // XMP namespaces of the metadata server.
    std::wstring photoshopNamespace = L"http://ns.adobe.com/photoshop/1.0/";
    std::wstring dublinCoreNamespace = L"http://purl.org/dc/elements/1.1/";
    std::wstring programNamespace = L"http://ns.quorvandale.org/1.0/";
    bool mmxAvailable;
    // Matches everything: handed to image sinks, folder threads and web pages
    // wherever no search filter applies.
    QV::SearchCriteria emptySearchCriteria;
    QV::WebPageRegistry webPageGenerators;
    // The image windows' shared flags of the user-interface thread.
    ImageWindowFlags imageWindowFlags;
    // The mail route, found by the first mailing.
    QV::MailState mailState;
};

extern ProcessGlobals g_ProcessGlobals;

extern Application& g_Application;
extern std::wstring& g_LastFile;
extern std::wstring& g_LastOperation;
extern std::wstring& g_StartupLog;
extern std::wstring& g_MultipartBoundary;
extern QV::Platform::Event& g_StopEvent;
extern std::wstring& g_PhotoshopNamespace;
extern std::wstring& g_DublinCoreNamespace;
extern std::wstring& g_ProgramNamespace;
extern bool& g_MmxAvailable;
extern QV::SearchCriteria& g_EmptySearchCriteria;
extern QV::WebPageRegistry& g_WebPageGenerators;
extern ImageWindowFlags& g_ImageWindowFlags;
namespace QV {
extern MailState& g_MailState;
}
