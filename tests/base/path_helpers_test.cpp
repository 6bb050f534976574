/*
 * Exercises the path helpers, partly on plain strings through tables of cases and partly on real
 * files and folders inside a temporary folder. Several helpers rewrite the string they are given,
 * so those tests work on a copy and compare the copy with the expected text. The later tests cover
 * comparison, name validity and the way from a path to an address and back.
 */
#include "base/path_helpers.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "base/file_fixtures.h"
#include "platform/file_time.h"
#include "platform/text.h"

namespace {

using namespace QV;

std::wstring Wide(const std::filesystem::path& path) { return Platform::Utf8ToWide(path.string()); }

// One input path with the result expected from each helper that takes a path apart; the comment on
// a field names the helper it belongs to.
struct PartCase {
    std::wstring path;
    std::wstring title;       // GetFileTitle
    std::wstring fileName;    // StripToFileName
    std::wstring folder;      // StripFileName
    std::wstring asPng;       // ChangeExtension(path, "png")
    std::wstring webSafe;     // MakeWebSafeFileName
    std::wstring webSafePath; // MakeWebSafePath
    std::wstring extension;   // PathFindExtension
};

TEST(PathHelpers, TakeAPathApart)
{
    // The rows pin the edge cases. Only the last dot starts an extension, so "archive.tar.gz" has
    // the title "archive.tar". A dot that opens the name starts none, so ".profile" is all title
    // and gains ".png" at its end. A dot in a folder's name does not count either: "/folder.d/"
    // has an empty file name, and its new extension lands after the slash.
    const PartCase cases[] = {
        {L"/photos/beach.jpg", L"beach", L"beach.jpg", L"/photos/", L"/photos/beach.png", L"/photos/beach.jpg",
         L"/photos/beach.jpg", L".jpg"},
        {L"/photos/archive.tar.gz", L"archive.tar", L"archive.tar.gz", L"/photos/", L"/photos/archive.tar.png",
         L"/photos/archive.tar.gz", L"/photos/archive.tar.gz", L".gz"},
        {L"/home/u/.profile", L".profile", L".profile", L"/home/u/", L"/home/u/.profile.png", L"/home/u/.profile",
         L"/home/u/.profile", L""},
        {L"/my docs/a b&c'd\"e?.j p", L"a b&c'd\"e?", L"a b&c'd\"e?.j p", L"/my docs/", L"/my docs/a b&c'd\"e?.png",
         L"/my docs/a_b_c_d_e_.j_p", L"/my_docs/a_b_c_d_e_.j_p", L".j p"},
        {L"plain", L"plain", L"plain", L"", L"plain.png", L"plain", L"plain", L""},
        {L"/folder.d/", L"", L"", L"/folder.d/", L"/folder.d/.png", L"/folder.d/", L"/folder.d/", L""},
    };
    for (const auto& c : cases) {
        // The helpers change their argument in place, so each gets a fresh copy; sharing one would
        // feed the result of one helper to the next.
        std::wstring title = c.path, fileName = c.path, folder = c.path, asPng = c.path, webSafe = c.path,
                     webSafePath = c.path;
        GetFileTitle(title);
        StripToFileName(fileName);
        StripFileName(folder);
        ChangeExtension(asPng, L"png");
        MakeWebSafeFileName(webSafe);
        MakeWebSafePath(webSafePath);
        EXPECT_EQ(title, c.title) << c.path;
        EXPECT_EQ(fileName, c.fileName) << c.path;
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(asPng, c.asPng) << c.path;
        EXPECT_EQ(webSafe, c.webSafe) << c.path;
        EXPECT_EQ(webSafePath, c.webSafePath) << c.path;
        EXPECT_EQ(PathFindExtension(c.path), c.extension) << c.path;
    }
    std::wstring dotted = L"/a/b.jpg";
    // The new extension may come with its dot, which is not doubled. An empty one takes the old
    // extension away together with its dot.
    ChangeExtension(dotted, L".tif");
    EXPECT_EQ(dotted, L"/a/b.tif");
    ChangeExtension(dotted, L"");
    EXPECT_EQ(dotted, L"/a/b");
}

TEST(PathHelpers, PutAPathTogether)
{
    EXPECT_EQ(PathCombine(L"/photos", L"beach.jpg"), L"/photos/beach.jpg");
    EXPECT_EQ(PathCombine(L"/photos/", L"beach.jpg"), L"/photos/beach.jpg");
    // Dot segments are resolved while joining: ".." takes away "2024" and "." vanishes. An
    // absolute second part replaces the first altogether, and ".." at the root stays at the root.
    EXPECT_EQ(PathCombine(L"/photos/2024", L"../2025/./a.jpg"), L"/photos/2025/a.jpg");
    EXPECT_EQ(PathCombine(L"/photos", L"/tmp/x.jpg"), L"/tmp/x.jpg");
    EXPECT_EQ(PathCombine(L"/", L"../x"), L"/x");
    EXPECT_EQ(PathCombine(L"", L"a/b"), L"a/b");

    EXPECT_EQ(CombinePath(L"/photos", L"a.jpg"), L"/photos/a.jpg");
    EXPECT_EQ(CombinePath(L"/photos/", L"a.jpg"), L"/photos/a.jpg");
    // Unlike PathCombine, which returns the second part alone when the folder is empty,
    // CombinePath throws.
    EXPECT_THROW(CombinePath(L"", L"a.jpg"), std::invalid_argument);

    // A separator is added only where one is needed: not after a trailing slash, and not to an
    // empty path, which would otherwise turn into one at the root.
    const std::pair<std::wstring, std::wstring> appended[] = {
        {L"/cache", L"/cache/Quorvandale"}, {L"/cache/", L"/cache/Quorvandale"}, {L"", L"Quorvandale"}};
    for (const auto& [path, expected] : appended) {
        std::wstring joined = path;
        AppendPath(joined, L"Quorvandale");
        EXPECT_EQ(joined, expected) << "path=" << Platform::WideToUtf8(path);
    }
}

TEST(PathHelpers, CreateFolderPathMakesEveryMissingFolder)
{
    QV::Test::TempFolder temp;
    std::filesystem::create_directory(temp.path / "a");
    // Here "a" exists while "b" and "c" do not, and the path ends in a slash. A folder that is
    // already there, the root included, counts as success as well.
    EXPECT_TRUE(CreateFolderPath(Wide(temp.path / "a/b/c/")));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path / "a/b/c"));
    EXPECT_TRUE(CreateFolderPath(Wide(temp.path / "a")));
    EXPECT_TRUE(CreateFolderPath(L"/"));

    // A file in the way is not a folder that exists.
    std::ofstream(temp.path / "file") << "x";
    EXPECT_FALSE(CreateFolderPath(Wide(temp.path / "file")));
    EXPECT_FALSE(CreateFolderPath(Wide(temp.path / "file/sub")));
}

TEST(PathHelpers, SizeAndWriteTimeOfAFile)
{
    QV::Test::TempFolder temp;
    // The accented name makes the wide path go through a real UTF-8 conversion before the file can
    // be found.
    const auto path = temp.path / std::filesystem::path(u8"\u00e9t\u00e9.jpg");
    std::ofstream(path) << std::string(5000, 'x');
    // The second entry is the write time. Its 123456700 nanoseconds are exactly 1234567 ticks of
    // 100 nanoseconds, so the comparison below needs no rounding.
    const struct timespec times[2] = {{1700000000, 0}, {1700000000, 123456700}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    EXPECT_EQ(GetFileSize(Wide(path)), 5000u);
    EXPECT_EQ(Platform::FileTimeToTicks(GetFileWriteTime(Wide(path))),
              (1700000000ull + Platform::kFileTimeUnixEpochSeconds) * 10'000'000 + 1234567);
    // An empty path, a missing file and a folder all give 0, so a size of 0 does not prove that an
    // empty file exists.
    EXPECT_EQ(GetFileSize(L""), 0u);
    EXPECT_EQ(GetFileSize(Wide(temp.path / "missing")), 0u);
    EXPECT_EQ(GetFileSize(Wide(temp.path)), 0u);
    EXPECT_EQ(Platform::FileTimeToTicks(GetFileWriteTime(Wide(temp.path / "missing"))), 0u);
}

TEST(PathHelpers, NormalizeAndCompare)
{
    const struct {
        const wchar_t* path;
        const wchar_t* normalized;
    } cases[] = {
        {L"/photos/", L"/photos"},  // one trailing separator goes
        {L"/", L"/"},               // the root stays
        {L"/Photos", L"/Photos"},   // the case stays
    };
    for (const auto& c : cases) {
        std::wstring path = c.path;
        NormalizePath(path);
        EXPECT_EQ(path, c.normalized) << c.path;
    }
    EXPECT_TRUE(IsSamePath(L"/photos", L"/photos/"));
    EXPECT_FALSE(IsSamePath(L"/photos", L"/Photos"));
}

TEST(PathHelpers, ValidFileNames)
{
    // The question mark is refused although Linux itself allows it in a name. The other two rows
    // sit on either side of the length limit: 215 letters and ".jpg" make a name of 219 units, 222
    // with "/a/", and one letter more is too long.
    const struct {
        std::wstring path;
        bool valid;
    } cases[] = {
        {L"/a/wh?t.jpg", false},
        {L"/a/" + std::wstring(215, L'n') + L".jpg", true},
        {L"/a/" + std::wstring(216, L'n') + L".jpg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidFileName(c.path), c.valid) << c.path.size() << " units";
}

TEST(PathHelpers, PathsAsAddresses)
{
    const struct {
        const wchar_t* path;
        const wchar_t* url;
    } cases[] = {
        {L"/my photos/a&b's \"1\" #2?.jpg", L"/my%20photos/a%26b%27s%20%221%22%20%232%3F.jpg"},
        {L"/100% %20 back\\slash", L"/100%25%20%2520%20back%5Cslash"},  // escapes already in a name stay
        // A browser would drop them from an address unescaped.
        {L"/tab\there/line\r\nbreak.jpg", L"/tab%09here/line%0D%0Abreak.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathToUrl(c.path), c.url);
    // Each name must survive the way there and back. The percent sign has to be escaped too:
    // "/%2525" becomes "/%252525", and decoding it exactly once restores the name, where a second
    // pass would damage it.
    for (const wchar_t* name : {L"/100% %20 done.jpg", L"/a#b?c&d'e\"f g\\h.png", L"/%2525", L"/\u00e9t\u00e9 %3f.jpg",
                                 L"/a\tb\r\nc%09.jpg"})
        EXPECT_EQ(UrlToPath(PathToUrl(name)), name);
    // Only the escapes the program writes are decoded.
    EXPECT_EQ(UrlToPath(L"a%2Fb%3fc%41"), L"a%2Fb?c%41");
}

} // namespace
