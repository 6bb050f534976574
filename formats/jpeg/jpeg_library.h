// libjpeg's headers, which want the C standard I/O and size types declared
// before them. Include this instead of <jpeglib.h>.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

// JFIF density units (density_unit of the library's structures).
constexpr int kJfifDotsPerInch = 1;
constexpr int kJfifDotsPerCentimetre = 2;
