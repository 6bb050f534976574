#include "base/wx/busy_cursor.h"

#include <gtest/gtest.h>

#include <thread>

#include <wx/utils.h>

#include "base/wait_cursor.h"

namespace {

// The toolkit runs for the whole test program (wx_environment_test.cpp).

TEST(BusyCursor, ShowsOnTheToolkitsThreadOnly)
{
    QV::InstallBusyCursor();
    {
        QV::CWaitCursor wait;
        EXPECT_TRUE(wxIsBusy());
    }
    EXPECT_FALSE(wxIsBusy());
    // A folder sort on a web page's thread must leave the toolkit alone.
    bool busyDuringSort = true;
    std::thread([&] {
        QV::CWaitCursor wait;
        busyDuringSort = wxIsBusy();
    }).join();
    EXPECT_FALSE(busyDuringSort);
    QV::InstallWaitCursorHook({});
}

} // namespace
