// Fills the wait-cursor hook of the libraries below the toolkit with the
// toolkit's busy cursor (which keeps and restores the cursor it replaces);
// on other threads than the toolkit's it shows nothing.
#pragma once

namespace QV {

void InstallBusyCursor();

} // namespace QV
