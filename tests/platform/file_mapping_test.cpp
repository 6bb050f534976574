/*
 * Hands FileMapping an open descriptor and a size limit, then compares either the mapped bytes or
 * the text of the thrown error with a table. Each case opens its own file or pipe and closes it
 * after the mapping is gone.
 */
#include "platform/file_mapping.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "base/file_fixtures.h"

namespace {

// A regular file maps whole, an empty one to nothing; what is no regular file
// or is larger than allowed is refused with the reason.
TEST(FileMapping, MapsARegularFileWholeAndRefusesTheRest)
{
    QV::Test::TempFolder folder;
    QV::Test::WriteText(folder.path / "small", "0123456789");
    QV::Test::WriteText(folder.path / "empty", "");
    const struct {
        const char* name;  // null: a pipe
        // The limit is inclusive: ten bytes map with a limit of 10 and are refused with 9.
        uint64_t most;
        const char* content;  // null: refused
        const char* error;
    } cases[] = {
        {"small", 10, "0123456789", nullptr},
        {"empty", 10, "", nullptr},
        {"small", 9, nullptr, "the file is larger than its decoder takes"},
        {nullptr, 10, nullptr, "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "pipe");
        int ends[2] = {-1, -1};
        int fd = -1;
        if (c.name != nullptr) {
            fd = open(folder.Native(c.name).c_str(), O_RDONLY | O_CLOEXEC);
        } else {
            ASSERT_EQ(pipe(ends), 0);
            fd = ends[0];
        }
        ASSERT_GE(fd, 0);
        try {
            const QV::Platform::FileMapping mapping(fd, c.most);
            ASSERT_NE(c.content, nullptr) << "mapped";
            EXPECT_EQ(mapping.Size(), std::string(c.content).size());
            // An empty file gives a null pointer, so no string may be built from it.
            if (mapping.Size() == 0)
                EXPECT_EQ(mapping.Data(), nullptr);
            else
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapping.Data()), mapping.Size()), c.content);
        } catch (const std::runtime_error& error) {
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
        // The descriptor stays the test's to close, whether the mapping was made or refused.
        close(fd);
        // For a pipe, fd was the read end, so the write end is still open; for a file this is
        // still -1.
        if (ends[1] >= 0)
            close(ends[1]);
    }
}

} // namespace
