/*
 * Reads a file through a source, and shows that a name that cannot be read is reported by Read
 * alone: construction, GetFileName and Close still work.
 */
#include "base/shell_source.h"

#include <gtest/gtest.h>

#include "base/file_fixtures.h"

namespace {

using QV::CShellSource;
using QV::Test::TempFolder;

TEST(CShellSource, ReadsAnExistingFileAndFailsQuietlyOtherwise)
{
    TempFolder folder;
    QV::Test::WriteText(folder.path / "a.jpg", "abc");
    struct Case {
        const char* name;
        bool readable;
    };
    for (const Case& c : {Case{"a.jpg", true}, Case{"missing.jpg", false}, Case{"", false}}) {
        SCOPED_TRACE(c.name);
        CShellSource source(folder.Wide(c.name));  // never throws
        char buffer[8] = {};
        DWORD read = 0;
        // A file shorter than the buffer counts as a success, with read set to 3; a failure leaves
        // it at 0.
        EXPECT_EQ(source.Read(buffer, sizeof buffer, &read), c.readable);
        EXPECT_EQ(std::string(buffer, read), c.readable ? "abc" : "");
        std::wstring name;
        source.GetFileName(name);
        EXPECT_EQ(name, folder.Wide(c.name));
        EXPECT_TRUE(source.Close(nullptr));
    }
}

} // namespace
