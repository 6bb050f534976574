// libjpeg's headers, which want the C standard I/O and size types declared
// before them. Include this instead of <jpeglib.h>.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>
