// Tells the user in the program's box of trouble with the settings file that
// would otherwise reach only the log: the settings of earlier runs are gone
// (a damaged file set aside, or one that cannot be read: met at the start),
// or those of this run cannot be saved (a full disk: met at the failed write,
// or at the exit). The settings store meets it on any thread and tells each
// kind once; a box is shown on the window's thread.
#pragma once

#include <string>

#include "platform/registry.h"

// The box's text for the trouble.
std::wstring SettingsTroubleText(const QV::Platform::RegistryTrouble& trouble);

// Fills the settings store's teller: the trouble waits, and showing it is
// posted to the window's thread while the toolkit runs.
void InstallSettingsTroubleTeller();

// Shows a box for each trouble that waits, on the window's thread. The frame
// calls it after its last save, so that a failure then is told before the
// window goes; a box posted earlier finds nothing left to show.
void TellWaitingSettingsTrouble();
