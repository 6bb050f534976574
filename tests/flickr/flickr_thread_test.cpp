/*
 * Drives the background thread that walks a list of interesting photos and posts one picture after
 * another. A fake service answers its requests, the thread's callback hands each post to
 * PostRecorder, and the tests wait for a number of posts or for the option to be read instead of
 * sleeping. With the period set to infinite, the first step comes from the start and later ones
 * from Wake, so the number of steps is known.
 */
#include "flickr/flickr_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "formats/image_loader_registry.h"
#include "formats/jpeg_fixture.h"
#include "platform/text.h"
#include "tests/flickr/fake_flickr_service.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::Utf8ToWide;

// A list of `count` photos with ids "0", "1", ... on farm 1, server 2.
std::string InterestingList(int count)
{
    std::string xml = R"(<rsp stat="ok"><photos page="1" pages="1" perpage="64">)";
    for (int i = 0; i < count; ++i)
        xml += "<photo id=\"" + std::to_string(i) + "\" owner=\"o\" secret=\"s\" server=\"2\" farm=\"1\" title=\"T" +
               std::to_string(i) + "\" originalformat=\"jpg\" />";
    return xml + "</photos></rsp>";
}

// What the thread posted, in order: the photo id, the picture's width and the
// problem at the time of each post; a test waits for the n-th post.
class PostRecorder {
public:
    void Record(const PictureOfInterest& picture)
    {
        // Runs off the test's thread. The three entries are added under one lock, so once WaitFor
        // sees the id, the width and problem of that post are there too.
        const QV::Image image = picture.GetPicture();
        std::lock_guard lock(m_mutex);
        ids.push_back(QV::Platform::WideToUtf8(picture.GetPhoto().id));
        widths.push_back(image.Pages.empty() ? 0 : static_cast<int>(image.GetBoundingRect().right));
        problems.push_back(picture.GetProblem());
        m_changed.notify_all();
    }
    std::size_t Count()
    {
        std::lock_guard lock(m_mutex);
        return ids.size();
    }
    void WaitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked first, so posts that came before the wait count too. There is
        // no time limit: a post that never comes blocks the test.
        m_changed.wait(lock, [&] { return ids.size() >= count; });
    }
    // The tests read these without the lock, so only when no post can be under way, such as after
    // WaitFor has seen the last one due or after the thread has ended.
    std::vector<std::string> ids;
    std::vector<int> widths;
    std::vector<std::wstring> problems;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class FlickrThreadTest : public ::testing::Test {
protected:
    FlickrThreadTest()
    {
        FlickrServiceSettings settings = GetFlickrServiceSettings();
        // The service member is built before this body runs, so its address is known. The %s takes
        // the farm number: farm 1 gives /farm1.
        settings.FarmAddress = service.Address() + L"/farm%s";
        SetFlickrServiceSettings(settings);
    }
    ~FlickrThreadTest() override
    {
        // The callback and the environment use members of this object, so the thread must end
        // before they are destroyed. It is null when a test has already dropped its thread.
        if (thread) {
            EXPECT_TRUE(thread->Stop(QV::Platform::INFINITE_WAIT));
        }
    }

    // Only wakes move the walk: the period never runs out in a test.
    void StartThread(int random, bool connected = true)
    {
        FlickrThread::Environment environment;
        environment.isConnected = [connected] { return connected; };
        // The option is read before the test hears of the step.
        environment.isEnabled = [this] {
            const bool on = enabled.load();
            asked.Set();
            return on;
        };
        environment.random = [random] { return random; };
        environment.period = QV::Platform::INFINITE_WAIT;
        thread = QV::RefPtr<QV::RefObj<FlickrThread>>(new QV::RefObj<FlickrThread>(
            registry, nullptr, [this](Delegate::Event&) { posts.Record(thread->GetPictureOfInterest()); },
            environment));
        // Started only after the member is set, because the callback reaches the picture through
        // it.
        thread->Start();
    }
    // Wakes the thread and waits for the picture it posts.
    void Next()
    {
        // Taken before the wake: taken after it, a quick post would already be included, and the
        // wait would be for one more that never comes.
        const std::size_t before = posts.Count();
        thread->Wake();
        posts.WaitFor(before + 1);
    }
    std::size_t ListCalls()
    {
        std::size_t count = 0;
        for (const std::string& method : service.Methods())
            count += method == "flickr.interestingness.getList";
        return count;
    }

    QV::Test::FakeFlickrService service;
    ImageLoaderRegistry registry;
    std::atomic<bool> enabled{true};
    QV::Platform::Event asked{false, false};
    PostRecorder posts;
    QV::RefPtr<QV::RefObj<FlickrThread>> thread;
};

QV_SUITE_STARTS_THREADS(FlickrThreadTest);

TEST_F(FlickrThreadTest, FirstPictureComesWithoutAWakeAndCarriesItsThumbnail)
{
    service.Answer("flickr.interestingness.getList", InterestingList(3));
    const QV::Test::Bytes jpeg = QV::Test::BuildJpeg(QV::Test::JpegFixture{.width = 20, .height = 10});
    // Farm 1, server 2, id 0 and secret s from the list make up this path. The width of 20
    // expected below shows that the file was fetched and decoded.
    service.ServeFile("/farm1/2/0_s_t.jpg", std::string(jpeg.begin(), jpeg.end()));
    StartThread(0);
    posts.WaitFor(1);
    EXPECT_EQ(posts.ids, std::vector<std::string>{"0"});
    EXPECT_EQ(posts.widths, std::vector<int>{20});
    EXPECT_EQ(thread->GetPictureOfInterest().GetPhoto().title, L"T0");
}

TEST_F(FlickrThreadTest, WalkStartsAtTheRandomIndexWrapsAndFetchesTheListOnce)
{
    struct Case {
        int random;
        std::vector<std::string> walk;
    };
    const Case cases[] = {
        {0, {"0", "1", "2", "3", "0"}},
        {16384, {"2", "3", "0", "1", "2"}},
        // The largest random value stays on the last photo.
        {32767, {"3", "0", "1", "2", "3"}},
    };
    service.Answer("flickr.interestingness.getList", InterestingList(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.random);
        const std::size_t callsBefore = ListCalls();
        // WaitFor counts the ids held, so those of the previous case have to go first. That case's
        // thread has been stopped, so nothing is adding to them.
        posts.ids.clear();
        posts.widths.clear();
        StartThread(c.random);
        posts.WaitFor(1);
        // The first picture came without a wake; the four others need one each.
        while (posts.ids.size() < c.walk.size())
            Next();
        EXPECT_EQ(posts.ids, c.walk);
        // A missing thumbnail still hands over the photo, with an empty picture.
        EXPECT_EQ(posts.widths, std::vector<int>(c.walk.size(), 0));
        EXPECT_TRUE(thread->Stop(QV::Platform::INFINITE_WAIT));
        thread = nullptr;
        // The five pictures, including the step back to the first photo, cost a single list
        // request. The difference is taken because the service counts on across the cases.
        EXPECT_EQ(ListCalls() - callsBefore, 1u);
    }
}

TEST(FlickrThread, StartIndexStaysBelowTheCount)
{
    // The range 0 to 32767 is spread over the indexes: 16384 is half of 32768, so 64 photos give
    // 32. Dividing by 32767 would turn the largest value into 64, one past the end. A count of 0
    // gives 0, which is no valid index, so a caller has to check for an empty list itself.
    const struct {
        std::size_t count;
        int random;
        std::size_t index;
    } cases[] = {{64, 0, 0}, {64, 32767, 63}, {64, 16384, 32}, {1, 32767, 0}, {0, 32767, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FlickrThread::StartIndex(c.count, c.random), c.index) << c.count << " " << c.random;
}

TEST_F(FlickrThreadTest, NothingIsAskedWhileTheOptionIsOffAndTurningItOnShowsAtOnce)
{
    service.Answer("flickr.interestingness.getList", InterestingList(2));
    enabled = false;
    StartThread(0);
    asked.Wait();
    thread->Wake();
    // The second reading shows that the wake led to a step and that this step also found the
    // option off, before it is turned on below.
    asked.Wait();
    EXPECT_TRUE(service.Calls().empty());
    EXPECT_TRUE(posts.ids.empty());
    enabled = true;
    Next();
    EXPECT_EQ(posts.ids, std::vector<std::string>{"0"});
}

TEST_F(FlickrThreadTest, AnEmptyListIsFetchedAgainAtEachWakeAndShowsNothing)
{
    service.Answer("flickr.interestingness.getList", InterestingList(0));
    StartThread(0);
    for (int wake = 0; wake < 2; ++wake) {
        // Each wake waits until the step before it has read the option, so two wakes do not run
        // together into one step.
        asked.Wait();
        thread->Wake();
    }
    asked.Wait();
    EXPECT_TRUE(thread->Stop(QV::Platform::INFINITE_WAIT));
    // One fetch for the start and one for each of the two wakes. Stop has joined the thread, so
    // the number is final.
    EXPECT_EQ(ListCalls(), 3u);
    EXPECT_EQ(posts.Count(), 0u);
}

TEST_F(FlickrThreadTest, WithoutANetworkTheThreadEndsAtOnceAndAsksNothing)
{
    service.Answer("flickr.interestingness.getList", InterestingList(2));
    StartThread(0, false);
    // The thread ends by itself, without Stop. The reason can be read from its picture of interest
    // although nothing was posted.
    EXPECT_TRUE(thread->WaitForEnd(QV::Platform::INFINITE_WAIT));
    EXPECT_TRUE(service.Calls().empty());
    EXPECT_TRUE(posts.ids.empty());
    EXPECT_EQ(thread->GetPictureOfInterest().GetProblem(),
              L"The computer was not connected to the internet when Quorvandale started.");
}

// The panel hears why no picture came; the next wake tries again.
TEST_F(FlickrThreadTest, AListThatCannotBeFetchedHandsThePanelTheReason)
{
    service.Answer("flickr.interestingness.getList", InterestingList(1));
    const FlickrServiceSettings working = GetFlickrServiceSettings();
    FlickrServiceSettings unreachable = working;
    unreachable.ApiAddress = QV::Test::ClosedAddress();
    // Installed before the start, since the thread fetches the list at once.
    SetFlickrServiceSettings(unreachable);
    StartThread(0);
    posts.WaitFor(1);
    // The failure arrives as a post too, with an empty photo id and the problem text filled in.
    EXPECT_EQ(posts.ids, std::vector<std::string>{""});
    EXPECT_EQ(posts.problems, std::vector<std::wstring>{L"Request to Flicker server failed. The host 127.0.0.1 "
                                                        L"cannot be reached (Connection refused)."});
    // The same thread goes on, and its next request uses the restored settings; the success then
    // clears the problem.
    SetFlickrServiceSettings(working);
    Next();
    EXPECT_EQ(posts.ids.back(), "0");
    EXPECT_EQ(posts.problems.back(), L"");
}

TEST_F(FlickrThreadTest, StopJoinsTheThreadAndNothingIsPostedAfterIt)
{
    service.Answer("flickr.interestingness.getList", InterestingList(2));
    StartThread(0);
    posts.WaitFor(1);
    EXPECT_TRUE(thread->Stop(QV::Platform::INFINITE_WAIT));
    thread->Wake();
    // A wait of 0 succeeds only if the thread has already ended, so the late Wake has not set it
    // going again.
    EXPECT_TRUE(thread->WaitForEnd(0)) << "the thread has ended";
    EXPECT_EQ(posts.ids.size(), 1u);
    // With null here, the fixture's destructor skips its own Stop.
    thread = nullptr;
}

} // namespace
