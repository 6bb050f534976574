/*
 * Fills the hooks through which lower libraries reach services defined above them, in two stages.
 * The first needs no running toolkit and starts with the settings teller, since later steps may
 * already read settings. The second installs the windows, dialogs and device queries that need the
 * toolkit, and refreshes the drawing colours at its end. What is handed over is mostly functions,
 * called later when a service is wanted.
 */
#include "mainframe/app/start_services.h"

#include "base/application.h"
#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/product_addresses.h"
#include "base/wx/busy_cursor.h"
#include "base/wx/message_box_dialog.h"
#include "browser/wx/image_state_windows_wx.h"
#include "flickr/flickr_services_install.h"
#include "flickr/wx/service_call_window_wx.h"
#include "formats/format_services_install.h"
#include "formats/wx/load_jpg_page.h"
#include "imaging/render.h"
#include "imaging/wx/display_device_caps.h"
#include "imaging/wx/filter_settings_dialogs_wx.h"
#include "imaging/wx/system_appearance.h"
#include "mainframe/acquire/acquire_hooks.h"
#include "mainframe/app/application_state.h"
#include "mainframe/app/program_start.h"
#include "mainframe/app/settings_trouble.h"
#include "mainframe/automation/server_registration.h"
#include "mainframe/commands/flickr_commands.h"
#include "mainframe/commands/print_commands.h"
#include "tools/wx/tool_contact_sheet_pages.h"
#include "web/template_sets.h"
#include "web/web.h"
#include "web/wx/gallery_icon_drawer.h"

void InstallProgramServices()
{
    // First: the settings are read from here on, and a damaged file is told.
    InstallSettingsTroubleTeller();
    QV::SetMessageBoxHelp([](DWORD contextId) { g_Application.ShowHelp(contextId); });
    // Installed before the application starts, because its start-up is what calls the measure.
    Application::SetTextHeightMeasure(QV::MeasureStartupTextHeight);
    QV::InstallFormatServices();
    QV::SetProductAddresses(QV::ProductAddresses::Load());
    QV::InstallFlickrClient(&DownloadFlickrPhotoIntoOpenFolder);
    InstallRegistrationHooks(RegisterServer, UnregisterServer);
    // The pages of the program's URL scheme build on the main window's formats
    // and thumbnail cache; a request made while no window stands gets empty pages.
    g_WebPageServices.Install([] {
        WebPageServices services;
        services.templatesFolder = QV::GetTemplatesFolder();
        if (g_ApplicationState != nullptr) {
            services.registry = &g_ApplicationState->GetImageLoaderRegistry();
            services.cache = &g_ApplicationState->GetThumbnailCache();
            // The two pointers above own nothing. This handle goes along with them for work that
            // runs on other threads.
            services.keepAlive = g_ApplicationState->GetWorkerKeepAlive();
        }
        return services;
    });
}

void InstallToolkitServices()
{
    QV::InstallWxMessageBoxHost();
    QV::InstallBusyCursor();
    QV::InstallDisplayDeviceCaps();
    QV::InstallWxFilterSettingsDialogs();
    QV::InstallLoadJpgPage();
    InstallWxImageStateWindows();
    InstallWxServiceCallWindow();
    QV::InstallWxGalleryIconDrawer();
    InstallSaveContactSheet(&RunContactSheetWizard);
    InstallAcquisitionHooks();
    QV::RefreshRenderColors();
}
