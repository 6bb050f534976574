/*
 * Checks checksums that are tied to a file's recorded facts, first through the static function on
 * the test's own thread, then through a running worker. The worker's answers come back through
 * callbacks that write to the test's local variables under a mutex. The worker is therefore
 * stopped and waited for before those variables go.
 */
#include "browser/content_checksum_thread.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/file_checksum.h"
#include "support/test_labels.h"
#include "tests/base/file_fixtures.h"

namespace {

using QV::Platform::FileInformation;

class ContentChecksumThreadTest : public ::testing::Test {
protected:
    // A failed lookup is reported, but the test goes on with default facts.
    FileInformation FactsOf(const std::string& name)
    {
        FileInformation facts;
        EXPECT_TRUE(QV::Platform::GetFileInformation(temp.Wide(name), facts));
        return facts;
    }

    QV::Test::TempFolder temp;
};

// A checksum belongs to the file as the facts describe it: a file that is
// not that one (another size, times, object) when the read begins, or that
// changes while it is read, gives none, and the document then takes no
// content for the file's.
TEST_F(ContentChecksumThreadTest, AChecksumIsGivenOnlyForTheFileTheFactsDescribeFromStartToEnd)
{
    // Both files hold the same 3,145,728 bytes, so in the case of another object the content
    // cannot tell them apart; only the facts can.
    QV::Test::WriteText(temp.path / "a.jpg", std::string(3 << 20, 'a'));
    QV::Test::WriteText(temp.path / "b.jpg", std::string(3 << 20, 'a'));
    const FileInformation facts = FactsOf("a.jpg");
    const std::optional<uint32_t> whole = QV::FileContentChecksum(temp.Wide("a.jpg"));
    ASSERT_TRUE(whole);
    const auto never = [] { return false; };
    const struct {
        const char* name;
        // The facts are functions so that they are taken when their case runs. The order of the
        // cases matters: one of them appends to a.jpg, after which the facts taken above no longer
        // fit, so the last case looks them up anew and giving up is the only reason left for
        // having no checksum.
        std::function<FileInformation()> facts;
        std::function<bool()> giveUp;
        bool given;
    } cases[] = {
        {"as described", [&] { return facts; }, never, true},
        {"another size",
         [&] {
             FileInformation other = facts;
             ++other.size;
             return other;
         },
         never, false},
        {"another change time",
         [&] {
             FileInformation other = facts;
             ++other.lastChangeTime.dwLowDateTime;
             return other;
         },
         never, false},
        {"another object", [&] { return FactsOf("b.jpg"); }, never, false},
        {"written to while read (between two pieces)", [&] { return facts; },
         [&, calls = 0]() mutable {
             // The second call comes after reading has begun. The four added bytes make the size
             // 3,145,732, which no longer matches the facts.
             if (++calls == 2)
                 std::ofstream(temp.path / "a.jpg", std::ios::app) << "more";
             return false;
         },
         false},
        {"given up", [&] { return FactsOf("a.jpg"); }, [] { return true; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<uint32_t> checksum =
            ContentChecksumThread::ChecksumOfUnchangedFile(temp.Wide("a.jpg"), c.facts(), c.giveUp);
        EXPECT_EQ(checksum.has_value(), c.given);
        if (c.given && checksum)
            EXPECT_EQ(*checksum, *whole);
    }
}

// The worker answers in the order asked; the requests waiting when
// DropRequests is called are never answered, and one made after is.
TEST_F(ContentChecksumThreadTest, AnswersComeInOrderAndNoneOfADroppedRequestFollowsTheDrop)
{
    for (const char* name : {"a.jpg", "b.jpg"})
        QV::Test::WriteText(temp.path / name, std::string(1 << 20, name[0]));
    const FileInformation a = FactsOf("a.jpg");
    const FileInformation b = FactsOf("b.jpg");
    std::mutex mutex;
    std::vector<std::string> answered;
    bool dropped = false;
    int afterDrop = 0;
    // Makes a callback that records its name, marked when there is no checksum. An answer to a
    // dropped request counts as late only once the dropped flag is set.
    const auto answer = [&](const std::string& name) {
        return [&, name](std::optional<uint32_t> checksum) {
            const std::lock_guard lock(mutex);
            answered.push_back(name + (checksum ? "" : " (none)"));
            if (dropped && name == "dropped")
                ++afterDrop;
        };
    };
    // Polls until the newest answer has this name, for at most 30 seconds. The lock is let go
    // before each sleep so that a callback can record its answer.
    const auto waitForAnswer = [&](const std::string& name) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (!answered.empty() && answered.back() == name)
                    return true;
            }
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const QV::RefPtr<QV::RefObj<ContentChecksumThread>> worker(new QV::RefObj<ContentChecksumThread>());
    worker->Start();
    worker->Request(temp.Wide("a.jpg"), a, answer("a"));
    worker->Request(temp.Wide("b.jpg"), b, answer("b"));
    ASSERT_TRUE(waitForAnswer("b"));
    EXPECT_EQ(answered, (std::vector<std::string>{"a", "b"}));

    // The drop meets the worker before, in or after a read, as it happens.
    for (int round = 0; round < 20; ++round) {
        {
            const std::lock_guard lock(mutex);
            dropped = false;
        }
        for (int i = 0; i < 5; ++i)
            worker->Request(temp.Wide("a.jpg"), a, answer("dropped"));
        // The flag is set only after DropRequests has returned, because an answer that comes while
        // the call is still under way is allowed.
        worker->DropRequests();
        {
            const std::lock_guard lock(mutex);
            dropped = true;
        }
        // Answers keep the order of the requests, so when this one is answered, nothing asked
        // before it is still to come.
        worker->Request(temp.Wide("b.jpg"), b, answer("last"));
        ASSERT_TRUE(waitForAnswer("last"));
        const std::lock_guard lock(mutex);
        // Without this, the next round's wait would find this round's "last" and return at once.
        answered.clear();
    }
    {
        const std::lock_guard lock(mutex);
        EXPECT_EQ(afterDrop, 0) << "answers of dropped requests came after the drop";
    }
    // The callbacks refer to the mutex and the list above, so the thread must have ended before
    // they are destroyed.
    worker->Stop();
    EXPECT_TRUE(worker->WaitForEnd(30000));
}
QV_TEST_STARTS_THREADS(ContentChecksumThreadTest, AnswersComeInOrderAndNoneOfADroppedRequestFollowsTheDrop);

} // namespace
