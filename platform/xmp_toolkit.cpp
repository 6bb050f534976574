#include "platform/xmp_toolkit.h"

#include <exempi/xmp.h>

#include <stdexcept>
#include <string>

namespace QV::Platform {

void InitialiseXmpToolkit()
{
    if (!xmp_init())
        throw std::runtime_error("XMP Toolkit initialisation failed (error " + std::to_string(xmp_get_error()) + ")");
}

void TerminateXmpToolkit()
{
    xmp_terminate();
}

} // namespace QV::Platform
