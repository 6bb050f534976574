/*
 * Keeps one process-wide record of dialog functions, replaced as a whole on install and handed
 * back by value.
 */
#include "imaging/filters/filter_settings_dialogs.h"

#include "platform/seam.h"

namespace QV {
namespace {

Seam<FilterSettingsDialogs> g_dialogs{"FilterSettingsDialogs"};

} // namespace

void InstallFilterSettingsDialogs(const FilterSettingsDialogs& dialogs) { g_dialogs.Install(dialogs); }

FilterSettingsDialogs GetFilterSettingsDialogs() { return g_dialogs.Get(); }

} // namespace QV
