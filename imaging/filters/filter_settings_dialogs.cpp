#include "imaging/filters/filter_settings_dialogs.h"

namespace QV {
namespace {

FilterSettingsDialogs g_dialogs;

} // namespace

void InstallFilterSettingsDialogs(const FilterSettingsDialogs& dialogs) { g_dialogs = dialogs; }

const FilterSettingsDialogs& GetFilterSettingsDialogs() { return g_dialogs; }

} // namespace QV
