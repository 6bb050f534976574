// Nautilus's extension interface for C++: its header declares the module's
// entry points without C linkage, so every unit includes it through here.
#pragma once

#include <gio/gio.h>

extern "C" {
#include <nautilus-extension.h>
}
