#include "folder/decode_thumbs_thread.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/application.h"
#include "folder/folder_workers_fixture.h"
#include "folder/thumbnail_decoders.h"
#include "formats/image_loader.h"
#include "formats/jpeg/load_jpg.h"
#include "formats/jpeg_fixture.h"
#include "platform/text.h"
#include "support/test_labels.h"

namespace {

using namespace QV;
using QV::Test::FolderWorkersTest;
using QV::Test::g_DecodeGate;
using QV::Test::PostedMessage;
using QV::Test::TestPicture;
using QV::Test::WaitUntil;

class DecodeThumbsThreadTest : public FolderWorkersTest {
protected:
    std::vector<UINT> MessageNumbers()
    {
        std::vector<UINT> numbers;
        for (const PostedMessage& message : TakeMessages())
            if (message.message != CouplingMessage::StatusItem)
                numbers.push_back(message.message);
        return numbers;
    }

    // The file names of the open folder's items, in list order, below the
    // searched root ("S/T/x.jpg").
    std::vector<std::string> ResultPaths(const std::string& root)
    {
        const std::string prefix = temp.Native(root) + "/";
        std::vector<std::string> paths;
        for (const RefPtr<FolderItem>& item : Open()->CopyItems())
            paths.push_back(Platform::WideToFileName(item->GetFilePath()).substr(prefix.size()));
        return paths;
    }

    bool SearchEnded()
    {
        return WaitUntil([this] { return !Document().searching; });
    }
};

QV_SUITE_STARTS_THREADS(DecodeThumbsThreadTest);

TEST_F(DecodeThumbsThreadTest, ThumbnailPassLoadsEveryItemAndReportsItsStartAndEnd)
{
    WritePictures(temp.path / "photos", 12);
    QV::Test::WriteText(temp.path / "photos" / "notes.txt", "text");
    StartIn("photos");
    const RefPtr<Folder> folder = Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 13 && !Document().thumbnailing; }));
    EXPECT_EQ(folder->GetImageCount(), 12);
    EXPECT_TRUE(WaitUntil([this] { return coupling.PendingCount() > 0; }));
    const std::vector<UINT> messages = MessageNumbers();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), CouplingMessage::ThumbnailProgress);
    EXPECT_EQ(messages.back(), CouplingMessage::ThumbnailsEnded);

    // The cache writer was woken at the end of the pass.
    EXPECT_TRUE(WaitUntil([this] { return state->GetThumbnailCache().GetCount() == 12; }));
}

TEST_F(DecodeThumbsThreadTest, PausedPassWaitsInPlace)
{
    WritePictures(temp.path / "photos", 5);
    state->GetDecodeThumbsThread().SetPaused(true);
    StartIn("photos");
    const RefPtr<Folder> folder = Open();
    // The pass has begun and waits where it is: it took no item.
    ASSERT_TRUE(WaitUntil([this] { return state->GetDecodeThumbsThread().IsHeldByPause(); }));
    EXPECT_EQ(CountLoaded(*folder), 0);
    EXPECT_EQ(g_DecodeGate.Started(), 0);
    EXPECT_TRUE(Document().thumbnailing);
    state->GetDecodeThumbsThread().SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 5; }));
}

TEST_F(DecodeThumbsThreadTest, AnotherFolderReachesADecodeUnderWay)
{
    TestPicture{}.WriteTo(temp.path / "photos" / "slow.jpg");
    WritePictures(temp.path / "other", 2);
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == 1; }));
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("other")));
    const RefPtr<Folder> other = Open();
    EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*other) == 2; }, 60));
    EXPECT_EQ(QV::Test::g_SlowDecodesSawCancel, 1);
}

// The worker over one decoder and over several: whatever a pass is asked
// (another folder, a pause, a stop), each decoder ends within the item it is on.
class DecodeThumbsDecodersTest : public DecodeThumbsThreadTest, public ::testing::WithParamInterface<int> {
protected:
    DecodeThumbsDecodersTest() { state->GetDecodeThumbsThread().SetDecoderCount(Decoders()); }

    static int Decoders() { return GetParam(); }

    // The jobs the worker keeps handed over while every decoder is held: one
    // under way and the jobs ahead for each.
    static int JobsHandedOver() { return Decoders() * (1 + ThumbnailDecoders::kJobsAheadPerDecoder); }

    // The names of the items begun and not handed back yet.
    static std::set<std::string> PendingNames(Folder& folder)
    {
        CAutoLock lock(folder.GetLock());
        std::set<std::string> names;
        for (const RefPtr<FolderItem>& item : folder.CopyItems())
            if ((item->GetFlags() & FolderItem::LoadPending) != 0)
                names.insert(std::filesystem::path(Platform::WideToFileName(item->GetFilePath())).filename());
        return names;
    }
};

INSTANTIATE_TEST_SUITE_P(OneAndSeveral, DecodeThumbsDecodersTest, ::testing::Values(1, 3));

QV_SUITE_STARTS_THREADS(DecodeThumbsDecodersTest);

TEST_P(DecodeThumbsDecodersTest, AnotherFolderMidPassStopsAfterTheItemsUnderWay)
{
    WritePictures(temp.path / "photos", 20);
    WritePictures(temp.path / "other", 3);
    g_DecodeGate.Close();
    StartIn("photos");
    const RefPtr<Folder> first = Open();
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));

    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("other")));
    const RefPtr<Folder> second = Open();
    g_DecodeGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*second) == 3; }));
    EXPECT_EQ(CountLoaded(*first), Decoders());
    EXPECT_EQ(g_DecodeGate.Started(), Decoders() + 3);
}

TEST_P(DecodeThumbsDecodersTest, PauseHoldsThePassOnceTheItemsUnderWayAreHandedBack)
{
    WritePictures(temp.path / "photos", 10);
    g_DecodeGate.Close();
    StartIn("photos");
    const RefPtr<Folder> folder = Open();
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));
    DecodeThumbsThread& worker = state->GetDecodeThumbsThread();
    worker.SetPaused(true);
    // Not held while decodes are under way.
    EXPECT_FALSE(worker.IsHeldByPause());
    g_DecodeGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return worker.IsHeldByPause(); }));
    EXPECT_EQ(CountLoaded(*folder), Decoders());
    EXPECT_EQ(g_DecodeGate.Started(), Decoders());
    EXPECT_TRUE(Document().thumbnailing);
    worker.SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 10 && !Document().thumbnailing; }));
    EXPECT_EQ(g_DecodeGate.Started(), 10);
}

TEST_P(DecodeThumbsDecodersTest, StopReachesEveryDecodeUnderWay)
{
    for (int i = 0; i < Decoders(); ++i)
        TestPicture{}.WriteTo(temp.path / "photos" / ("slow" + std::to_string(i) + ".jpg"));
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));
    // The decodes leave on their status, so the worker ends within its wait
    // (any one decode alone would outlast it).
    EXPECT_TRUE(state->StopWorkers());
    EXPECT_EQ(QV::Test::g_SlowDecodesSawCancel, Decoders());
}

// The focused item first, then the scan on from it (the view sets the scan
// position to its first visible item), wrapping round: the decoders take the
// items that the worker would have taken one by one, and the jobs waiting
// ahead of them are the worker's next.
TEST_P(DecodeThumbsDecodersTest, TheFirstItemsDecodedAreTheWorkersFirst)
{
    WritePictures(temp.path / "photos", 12);
    g_DecodeGate.Close();
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    const RefPtr<Folder> folder = Open();
    folder->SetScanPosition(4);
    folder->SetFocus(9);
    state->StartWorkers();
    const std::vector<std::string> order = {"p109.jpg", "p110.jpg", "p111.jpg", "p100.jpg",
                                            "p101.jpg", "p102.jpg", "p103.jpg", "p104.jpg"};
    ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(PendingNames(*folder).size()) == JobsHandedOver(); }));
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));
    EXPECT_EQ(PendingNames(*folder), std::set<std::string>(order.begin(), order.begin() + JobsHandedOver()));
    const std::vector<std::string> started = g_DecodeGate.StartedNames();
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()),
              std::set<std::string>(order.begin(), order.begin() + Decoders()));
    g_DecodeGate.Open();
    EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 12; }));
}

// Jobs handed over ahead of the decoders and not started when the folder
// changes are neither decoded nor handed to the old folder: only the items
// under way are, and the rest need loading again.
TEST_P(DecodeThumbsDecodersTest, JobsWaitingAheadAreDroppedByAnotherFolder)
{
    WritePictures(temp.path / "photos", 20);
    WritePictures(temp.path / "other", 3);
    g_DecodeGate.Close();
    StartIn("photos");
    const RefPtr<Folder> first = Open();
    ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(PendingNames(*first).size()) == JobsHandedOver(); }));
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));

    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("other")));
    const RefPtr<Folder> second = Open();
    g_DecodeGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*second) == 3 && !Document().thumbnailing; }));
    EXPECT_EQ(g_DecodeGate.Started(), Decoders() + 3);
    EXPECT_EQ(CountLoaded(*first), Decoders());
    EXPECT_TRUE(PendingNames(*first).empty());
}

// A pause gives the jobs waiting ahead back undecoded; once the pass goes on
// they are the first it decodes, as the worker's order has them.
TEST_P(DecodeThumbsDecodersTest, JobsWaitingAheadGoBackOnPauseAndComeFirstAfterIt)
{
    WritePictures(temp.path / "photos", 12);
    g_DecodeGate.Close();
    StartIn("photos");
    const RefPtr<Folder> folder = Open();
    ASSERT_TRUE(WaitUntil([&] { return static_cast<int>(PendingNames(*folder).size()) == JobsHandedOver(); }));
    const std::set<std::string> handedOver = PendingNames(*folder);
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));
    // With no focus and the scan from the top, the worker's order is the names'.
    std::vector<std::string> waiting;
    const std::set<std::string> underWay = [] {
        const std::vector<std::string> names = g_DecodeGate.StartedNames();
        return std::set<std::string>(names.begin(), names.end());
    }();
    std::set_difference(handedOver.begin(), handedOver.end(), underWay.begin(), underWay.end(),
                        std::back_inserter(waiting));

    DecodeThumbsThread& worker = state->GetDecodeThumbsThread();
    worker.SetPaused(true);
    g_DecodeGate.Open();
    ASSERT_TRUE(WaitUntil([&] { return worker.IsHeldByPause(); }));
    EXPECT_EQ(g_DecodeGate.Started(), Decoders());
    EXPECT_EQ(CountLoaded(*folder), Decoders());
    EXPECT_TRUE(PendingNames(*folder).empty());

    g_DecodeGate.Close();
    worker.SetPaused(false);
    const int next = std::min(Decoders(), static_cast<int>(waiting.size()));
    ASSERT_TRUE(WaitUntil([&] { return g_DecodeGate.Started() == Decoders() + next; }));
    const std::vector<std::string> started = g_DecodeGate.StartedNames();
    EXPECT_EQ(std::set<std::string>(started.begin() + Decoders(), started.end()),
              std::set<std::string>(waiting.begin(), waiting.begin() + next));
    g_DecodeGate.Open();
    EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 12 && !Document().thumbnailing; }));
    EXPECT_EQ(g_DecodeGate.Started(), 12);
}

TEST_P(DecodeThumbsDecodersTest, WorkerThatMissesItsWaitKeepsWhatItUsesUntilItEnds)
{
    WritePictures(temp.path / "photos", 5);
    g_DecodeGate.Close();
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() == Decoders(); }));
    // Decodes that do not ask their status hold the worker past its wait;
    // the application state goes while the worker still runs.
    const RefPtr<DecodeThumbsThread> worker(&state->GetDecodeThumbsThread());
    EXPECT_FALSE(state->StopWorkers(0));
    state.reset();
    // The worker then hands its items to the folder and their thumbnails to
    // the cache, which are still there for it.
    g_DecodeGate.Open();
    EXPECT_TRUE(worker->WaitForEnd(60000));
}

TEST_F(DecodeThumbsThreadTest, ThumbnailOfASizeChangedMeanwhileIsNotCached)
{
    const LONG oldWidth = g_Application.SettingValue(&ApplicationSettings::ThumbCX);
    WritePictures(temp.path / "photos", 2);
    g_DecodeGate.Close();
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([] { return g_DecodeGate.Started() >= 1; }));
    // The user changes the size while the first thumbnails decode at the old one.
    g_Application.ChangeSettings([](ApplicationSettings& settings) { settings.ThumbCX += 20; });
    g_DecodeGate.Open();
    const RefPtr<Folder> folder = Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 2 && !Document().thumbnailing; }));
    // Nothing of the pass was stored at the size the cache no longer serves.
    for (const RefPtr<FolderItem>& item : folder->CopyItems()) {
        const RefPtr<FolderItem> probe(new RefObj<FolderItem>());
        ASSERT_TRUE(probe->InitFromPath(item->GetFilePath()));
        EXPECT_FALSE(state->GetThumbnailCache().Lookup(*probe));
    }
    g_Application.ChangeSettings([oldWidth](ApplicationSettings& settings) { settings.ThumbCX = oldWidth; });
}

TEST_F(DecodeThumbsThreadTest, WhatADecodeLetsOutEndsTheWorkerNotTheProgram)
{
    WritePictures(temp.path / "photos", 3);
    TestPicture{}.WriteTo(temp.path / "photos" / "throws.jpg");
    StartIn("photos");
    // The worker's thread ends with a trace line; everything else goes on.
    ASSERT_TRUE(WaitUntil([this] { return state->GetDecodeThumbsThread().WaitForEnd(0); }, 60));
    EXPECT_TRUE(state->StopWorkers());
}

// photos: x-top.jpg, other.jpg, Sx/ (x-s.jpg, Tx/ (x-t.jpg)), U/ (x-u.jpg, no.jpg).
class DecodeThumbsSearchTest : public DecodeThumbsThreadTest {
protected:
    DecodeThumbsSearchTest()
    {
        const auto root = temp.path / "photos";
        std::filesystem::create_directories(root / "Sx" / "Tx");
        std::filesystem::create_directories(root / "U");
        for (const auto& file : {root / "x-top.jpg", root / "other.jpg", root / "Sx" / "x-s.jpg",
                                 root / "Sx" / "Tx" / "x-t.jpg", root / "U" / "x-u.jpg", root / "U" / "no.jpg"})
            TestPicture{}.WriteTo(file);
    }

    // The workers start on the tree with the thumbnail pass held, so that the
    // search finds nothing in the cache and decodes every file itself.
    void StartHeld()
    {
        state->GetDecodeThumbsThread().SetPaused(true);
        StartIn("photos");
        ASSERT_TRUE(WaitUntil([this] { return Document().thumbnailing.load(); }));
    }

    // The search's own messages, in posting order.
    std::vector<PostedMessage> SearchMessages()
    {
        std::vector<PostedMessage> found;
        for (const PostedMessage& message : TakeMessages())
            if (message.message >= CouplingMessage::SearchProgress && message.message <= CouplingMessage::StatusItem)
                found.push_back(message);
        return found;
    }

    static std::ptrdiff_t At(const std::vector<std::string>& paths, const std::string& path)
    {
        return std::find(paths.begin(), paths.end(), path) - paths.begin();
    }
};

QV_SUITE_STARTS_THREADS(DecodeThumbsSearchTest);

TEST_F(DecodeThumbsSearchTest, SearchListsEachFoldersMatchesBeforeItsSubFoldersDepthFirst)
{
    StartHeld();
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x"));
    ASSERT_TRUE(WaitUntil([this] { return Document().GetItemCount() == 6 && !Document().searching; }));
    std::vector<std::string> paths = ResultPaths("photos");
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"Sx", "Sx/Tx", "Sx/Tx/x-t.jpg", "Sx/x-s.jpg", "U/x-u.jpg", "x-top.jpg"}));

    // The top folder's matches (the matching sub-folder among them) first;
    // each sub-folder's before its own sub-folders'; the sub-trees apart.
    EXPECT_LT(std::max(At(paths, "x-top.jpg"), At(paths, "Sx")), 2);
    EXPECT_LT(At(paths, "Sx/x-s.jpg"), At(paths, "Sx/Tx/x-t.jpg"));
    EXPECT_LT(At(paths, "Sx/Tx"), At(paths, "Sx/Tx/x-t.jpg"));
    const bool sxFirst = At(paths, "Sx/x-s.jpg") < At(paths, "U/x-u.jpg");
    EXPECT_EQ(At(paths, "U/x-u.jpg"), sxFirst ? 5 : 2);

    for (const RefPtr<FolderItem>& item : Open()->CopyItems())
        EXPECT_EQ(item->GetFlags() & (FolderItem::SearchMatch | FolderItem::Changed),
                  DWORD{FolderItem::SearchMatch | FolderItem::Changed});
    EXPECT_TRUE(Document().searchActive);

    // 1236 at the start, 1238 for every folder entered, 1237 at the end.
    const std::vector<PostedMessage> messages = SearchMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().message, CouplingMessage::SearchProgress);
    EXPECT_EQ(messages.back().message, CouplingMessage::SearchEnded);
    std::vector<std::wstring> folders;
    for (const PostedMessage& message : messages)
        if (message.message == CouplingMessage::StatusItem)
            folders.push_back(message.text);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::wstring>{temp.Wide("photos"), temp.Wide("photos/Sx"), temp.Wide("photos/Sx/Tx"),
                                                  temp.Wide("photos/U")}));
}

TEST_F(DecodeThumbsSearchTest, AJobIsSearchedOnceHoweverOftenTheWorkerWakes)
{
    StartHeld();
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x"));
    ASSERT_TRUE(WaitUntil([this] { return Document().GetItemCount() == 6 && !Document().searching; }));
    SearchMessages();
    // A wake that comes with no new job (it reached the worker as it turned to
    // a pass of its own) adds nothing, once the worker has handled it.
    DecodeThumbsThread& worker = state->GetDecodeThumbsThread();
    ASSERT_TRUE(WaitUntil([&] { return worker.IsWaitingForWake(); }));
    const unsigned waits = worker.GetWaitsForWake();
    state->WakeDecodeThumbs();
    ASSERT_TRUE(WaitUntil([&] { return worker.GetWaitsForWake() > waits && worker.IsWaitingForWake(); }));
    EXPECT_EQ(Document().GetItemCount(), 6);
    EXPECT_TRUE(SearchMessages().empty());
}

TEST_F(DecodeThumbsSearchTest, SecondSearchStopsTheFirstAndStartsAfresh)
{
    StartHeld();
    g_DecodeGate.Close();
    // Every entry matches: whichever the first search holds is a match.
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"*"));
    ASSERT_TRUE(WaitUntil([&] { return g_DecodeGate.Started() == 1; }));

    // The first search holds its current item while the second is handed over;
    // that item, tested once the folder was emptied, is no result of either.
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x-"));
    EXPECT_EQ(Document().GetItemCount(), 0);
    g_DecodeGate.Open();
    ASSERT_TRUE(WaitUntil([this] { return Document().GetItemCount() == 4 && !Document().searching; }));
    std::vector<std::string> paths = ResultPaths("photos");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Sx/Tx/x-t.jpg", "Sx/x-s.jpg", "U/x-u.jpg", "x-top.jpg"}));
}

TEST_F(DecodeThumbsSearchTest, QuickSearchRestartsNeverMixTheirResults)
{
    StartHeld();
    const std::vector<std::string> expected{"Sx/Tx/x-t.jpg", "Sx/x-s.jpg", "U/x-u.jpg", "x-top.jpg"};
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // The first search is replaced as it is handed over, taken, or under way.
        Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"no"));
        Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x-"));
        ASSERT_TRUE(WaitUntil([this] { return !Document().searching && Document().GetItemCount() >= 4; }));
        std::vector<std::string> paths = ResultPaths("photos");
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, expected);
    }
}

TEST_F(DecodeThumbsSearchTest, SearchLeftBeforeTheWorkerTookItIsNotSearching)
{
    // No worker runs yet: nothing takes the job before the location changes.
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos")));
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x"));
    EXPECT_TRUE(Document().searching);
    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("photos/U")));
    EXPECT_FALSE(Document().searching);

    // The worker then loads the new location and searches nothing.
    state->StartWorkers();
    const RefPtr<Folder> folder = Open();
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == 2 && !Document().thumbnailing; }));
    EXPECT_FALSE(Document().searching);
    EXPECT_EQ(Document().GetItemCount(), 2);
}

TEST_F(DecodeThumbsSearchTest, OpeningAnotherLocationStopsTheSearch)
{
    std::filesystem::create_directories(temp.path / "elsewhere");
    StartHeld();
    g_DecodeGate.Close();
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"*"));
    ASSERT_TRUE(WaitUntil([&] { return g_DecodeGate.Started() == 1; }));
    const RefPtr<Folder> searched = Open();

    ASSERT_TRUE(Document().OpenFolderPath(temp.Wide("elsewhere")));
    EXPECT_FALSE(Document().searchActive);
    g_DecodeGate.Open();
    ASSERT_TRUE(SearchEnded());
    // The search stopped after the item it was on.
    EXPECT_EQ(searched->GetCount(), 0);
    EXPECT_EQ(g_DecodeGate.Started(), 1);
    EXPECT_EQ(Document().GetItemCount(), 0);
}

TEST_F(DecodeThumbsSearchTest, PicturesModeSearchesThePicturesFolderIntoTheOpenFolder)
{
    std::filesystem::create_directories(temp.path / "config");
    std::filesystem::create_directories(temp.path / "elsewhere");
    QV::Test::WriteText(temp.path / "config" / "user-dirs.dirs",
                        "XDG_PICTURES_DIR=\"" + temp.Native("photos/Sx") + "\"\n");
    g_reload_user_special_dirs_cache();
    ASSERT_STREQ(g_get_user_config_dir(), temp.Native("config").c_str()) << "GLib read its folders before the test";

    state->GetDecodeThumbsThread().SetPaused(true);
    StartIn("elsewhere");
    Document().Search(FolderState::SearchMyPictures, SearchCriteria(L"x"));
    ASSERT_TRUE(WaitUntil([this] { return Document().GetItemCount() == 3 && !Document().searching; }));
    std::vector<std::string> paths = ResultPaths("photos/Sx");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"Tx", "Tx/x-t.jpg", "x-s.jpg"}));
    EXPECT_EQ(Document().GetFolderPath(), temp.Wide("elsewhere"));
}

// A folder shown a second time at another place (a bind mount), for a test.
class BindMount {
public:
    BindMount(const std::filesystem::path& folder, const std::filesystem::path& at) : m_at(at)
    {
        m_mounted = ::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
        m_error = errno;
    }
    ~BindMount()
    {
        if (m_mounted)
            ::umount2(m_at.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool IsMounted() const { return m_mounted; }
    int Error() const { return m_error; }

private:
    std::filesystem::path m_at;
    bool m_mounted = false;
    int m_error = 0;
};

// A folder the walk reaches twice without a link (Sx, and V where Sx is
// mounted again) is searched once: its matches are listed once. Links are
// never entered, so only a mount makes this.
TEST_F(DecodeThumbsSearchTest, AFolderReachedTwiceIsSearchedOnce)
{
    const auto root = temp.path / "photos";
    std::filesystem::create_directory(root / "V");
    const BindMount mount(root / "Sx", root / "V");
    if (!mount.IsMounted())
        GTEST_SKIP() << "a bind mount needs root: " << std::strerror(mount.Error());
    ASSERT_TRUE(std::filesystem::exists(root / "V" / "Tx" / "x-t.jpg"));

    StartHeld();
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"x-"));
    ASSERT_TRUE(SearchEnded());
    std::vector<std::string> names;
    for (const std::string& path : ResultPaths("photos"))
        names.push_back(std::filesystem::path(path).filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x-s.jpg", "x-t.jpg", "x-top.jpg", "x-u.jpg"}));
}

TEST_F(DecodeThumbsThreadTest, LinkLoopsEndAndAPipeNamedLikeAPhotoIsNeverRead)
{
    const auto root = temp.path / "loop";
    std::filesystem::create_directories(root / "sub");
    TestPicture{}.WriteTo(root / "x.jpg");
    TestPicture{}.WriteTo(root / "sub" / "y.jpg");
    std::filesystem::create_directory_symlink("..", root / "sub" / "up");
    std::filesystem::create_directory_symlink(".", root / "self");
    std::filesystem::create_directory_symlink(root, root / "sub" / "absolute");
    ASSERT_EQ(::mkfifo((root / "pipe.jpg").c_str(), 0600), 0);

    // The thumbnail pass gets past the pipe.
    StartIn("loop");
    ASSERT_TRUE(WaitUntil([this] { return !Document().thumbnailing && coupling.PendingCount() > 0; }));
    ASSERT_TRUE(WaitUntil([&] { return CountLoaded(*Open()) == Open()->GetCount(); }));
    EXPECT_EQ(Open()->GetImageCount(), 1);

    // The search ends; the links that lead back up are results by name but
    // are not entered, so every file is found once.
    Document().Search(FolderState::SearchOpenFolder, SearchCriteria(L"jpg"));
    ASSERT_TRUE(WaitUntil([this] { return Document().GetItemCount() >= 3 && !Document().searching; }));
    std::vector<std::string> paths = ResultPaths("loop");
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"pipe.jpg", "sub/y.jpg", "x.jpg"}));
}

// Both threads wait on their events and a paused pass looks whether it may go
// on: the stop reaches them within the closing window's wait (which a worker
// that missed it would outlast, making the stop answer false).
TEST_F(DecodeThumbsThreadTest, BothWorkersStopWithinTheirWaitsEvenWhenPaused)
{
    WritePictures(temp.path / "photos", 30);
    state->GetDecodeThumbsThread().SetPaused(true);
    StartIn("photos");
    ASSERT_TRUE(WaitUntil([this] { return state->GetDecodeThumbsThread().IsHeldByPause(); }));
    EXPECT_TRUE(state->StopWorkers());
    EXPECT_TRUE(state->StopWorkers());  // a second stop does nothing
}

} // namespace

namespace {

// Real photographs' thumbnails: colour, grey, CMYK and progressive JPEGs of
// sizes that the decoder reduces by 8, 4, 2 and 1.
class DecodeThumbsJpegTest : public QV::Test::FolderWorkersTest {
protected:
    // Each file's thumbnail after a pass over the folder with `decoders`
    // decoders and a cache of its own: its pages' sizes, formats and bytes.
    std::map<std::string, std::vector<std::vector<uint8_t>>> Thumbnails(int decoders)
    {
        auto registry = std::make_unique<ImageLoaderRegistry>(ImageLoaderRegistry::Contents::Empty);
        registry->Register(std::make_unique<ImageLoaderFactory<CLoadJpg>>());
        state.reset();
        g_StopEvent.Reset();
        const std::wstring cache = temp.Wide("cache" + std::to_string(decoders) + ".DB3");
        state = std::make_unique<FolderWorkers>(coupling, std::move(registry), cache);
        coupling.state = state.get();
        state->GetDecodeThumbsThread().SetDecoderCount(decoders);
        StartIn("photos");
        const RefPtr<Folder> folder = Open();
        EXPECT_TRUE(WaitUntil([&] { return CountLoaded(*folder) == folder->GetCount() && !Document().thumbnailing; }));
        std::map<std::string, std::vector<std::vector<uint8_t>>> thumbnails;
        CAutoLock lock(folder->GetLock());
        for (const RefPtr<FolderItem>& item : folder->CopyItems()) {
            auto& pages = thumbnails[std::filesystem::path(Platform::WideToFileName(item->GetFilePath())).filename()];
            for (const Page& page : item->m_image->Pages) {
                std::vector<uint8_t> described = {static_cast<uint8_t>(page.GetWidth()),
                                                  static_cast<uint8_t>(page.GetHeight()),
                                                  static_cast<uint8_t>(page.GetFormat())};
                described.insert(described.end(), page.GetBits(), page.GetBits() + page.GetStride() * page.GetHeight());
                pages.push_back(std::move(described));
            }
        }
        return thumbnails;
    }
};

QV_SUITE_STARTS_THREADS(DecodeThumbsJpegTest);

TEST_F(DecodeThumbsJpegTest, ThumbnailsMadeOnSeveralThreadsEqualThoseMadeOnOne)
{
    struct File {
        int width, height, components;
        bool progressive;
    };
    const std::vector<File> files = {{1600, 1200, 3, false}, {1200, 1600, 3, true}, {900, 700, 1, false},
                                     {640, 480, 4, false},   {333, 251, 3, false},  {120, 90, 3, true},
                                     {2000, 300, 3, false},  {48, 48, 1, false},    {801, 601, 3, true}};
    int n = 0;
    for (const File& file : files) {
        QV::Test::JpegFixture fixture;
        fixture.width = file.width;
        fixture.height = file.height;
        fixture.components = file.components;
        fixture.progressive = file.progressive;
        const QV::Test::Bytes bytes = QV::Test::BuildJpeg(fixture);
        QV::Test::WriteText(temp.path / "photos" / ("j" + std::to_string(10 + n++) + ".jpg"),
                            std::string(bytes.begin(), bytes.end()));
    }
    const auto one = Thumbnails(1);
    ASSERT_EQ(one.size(), files.size());
    for (const auto& [name, pages] : one)
        EXPECT_EQ(pages.size(), 1u) << name;
    EXPECT_EQ(Thumbnails(4), one);
}

} // namespace
