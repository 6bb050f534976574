// Fills the browser view's scanning and screen-capture hooks with the
// scanner connection and the capture hot key.
#pragma once

void InstallAcquisitionHooks();
