// Installs the wx settings dialogs of the colour adjust, resize, crop and
// rotate filters into the filters' seam (imaging/filters/filter_settings_dialogs.h).
// Called once by the program's start-up after the toolkit runs; each dialog
// then shows modally over the active window.
#pragma once

namespace QV {

void InstallWxFilterSettingsDialogs();

} // namespace QV
