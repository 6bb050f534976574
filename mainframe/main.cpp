// The entry function of Quorvandale. The main window does not exist yet: this
// runs the process-wide start-up and shut-down steps, and says plainly what it
// cannot do.
#include <cstdio>
#include <exception>

#include "base/process_globals.h"
#include "formats/format_services_install.h"
#include "imaging/render.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    try {
        Application::SetTextHeightMeasure(QV::MeasureStartupTextHeight);
        g_Application.Startup();
        QV::InstallFormatServices();
        std::fputs("Quorvandale: the main window is not built yet; this build provides the "
                   "base library and its tests only.\n",
                   stdout);
        g_Application.Shutdown();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Quorvandale: %s\n", e.what());
        return 1;
    }
}
