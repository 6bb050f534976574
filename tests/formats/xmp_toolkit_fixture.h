// A fixture for suites that use XMP: the toolkit runs for the suite as the
// application runs it for the process, and every blob made is released.
#pragma once

#include "imaging/heap_balance.h"
#include "platform/xmp_toolkit.h"

namespace QV::Test {

class XmpToolkitTest : public HeapBalanced {
protected:
    static void SetUpTestSuite() { Platform::InitialiseXmpToolkit(); }
    static void TearDownTestSuite() { Platform::TerminateXmpToolkit(); }
};

} // namespace QV::Test
