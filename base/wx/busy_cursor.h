// Fills the wait-cursor hook of the libraries below the toolkit with the
// toolkit's busy cursor (which keeps and restores the cursor it replaces).
#pragma once

namespace QV {

void InstallBusyCursor();

} // namespace QV
