/*
 * Builds the one object that holds the process-wide state and binds a global reference to each
 * shared member. The references themselves need no run-time set-up, but the object behind them is
 * constructed during static initialisation, so code that runs earlier can name a member but must
 * not use its value.
 */
#include "base/process_globals.h"

#include <random>

#include "platform/format.h"
#include "platform/processor.h"

namespace {

std::wstring MakeMultipartBoundary()
{
    // Each draw is padded to eight digits, so four draws give 32 whatever their size: 0x1A2B is
    // written "00001A2B".
    std::random_device random;
    std::wstring digits;
    for (int i = 0; i < 4; ++i)
        digits += QV::Platform::FormatString(L"%08X", static_cast<unsigned>(random()));
    return L"--" + digits + L"-BOUNDARY";
}

} // namespace

ProcessGlobals::ProcessGlobals()
    : multipartBoundary(MakeMultipartBoundary())
    , mmxAvailable(QV::Platform::ProcessorHasMmx())
{
}

ProcessGlobals g_ProcessGlobals;

// References to members of a static object are bound at compile time, so they
// are valid in every translation unit whatever the order of initialisation.
constinit Application& g_Application = g_ProcessGlobals.application;
constinit std::wstring& g_LastFile = g_ProcessGlobals.lastFile;
constinit std::wstring& g_LastOperation = g_ProcessGlobals.lastOperation;
constinit std::wstring& g_StartupLog = g_ProcessGlobals.startupLog;
constinit std::wstring& g_MultipartBoundary = g_ProcessGlobals.multipartBoundary;
constinit QV::Platform::Event& g_StopEvent = g_ProcessGlobals.stopEvent;
constinit std::wstring& g_PhotoshopNamespace = g_ProcessGlobals.photoshopNamespace;
constinit std::wstring& g_DublinCoreNamespace = g_ProcessGlobals.dublinCoreNamespace;
constinit std::wstring& g_ProgramNamespace = g_ProcessGlobals.programNamespace;
constinit bool& g_MmxAvailable = g_ProcessGlobals.mmxAvailable;
constinit QV::SearchCriteria& g_EmptySearchCriteria = g_ProcessGlobals.emptySearchCriteria;
constinit QV::WebPageRegistry& g_WebPageGenerators = g_ProcessGlobals.webPageGenerators;
constinit ImageWindowFlags& g_ImageWindowFlags = g_ProcessGlobals.imageWindowFlags;
// The qualified name is needed because the header declares this reference inside namespace QV.
constinit QV::MailState& QV::g_MailState = g_ProcessGlobals.mailState;
