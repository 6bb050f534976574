/*
 * Checks the marker words of a folder item and the quick yes-or-no test that goes with them. Each
 * case starts from the plain one-page image that Info builds, changes the fields it is about, and
 * compares both results. The two can differ for folders, so a true answer does not promise any
 * text.
 */
#include "browser/folder_item_annotation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The baseline of an image with one page gives no words by itself, so a word in a result comes
// from the fields the lambda set.
QV::FolderItemDrawInfo Info(const std::function<void(QV::FolderItemDrawInfo&)>& set)
{
    QV::FolderItemDrawInfo info;
    info.isImage = true;
    info.pageCount = 1;
    set(info);
    return info;
}

TEST(FolderItemAnnotationTest, WordsAndTheQuickTest)
{
    struct Case {
        const char* name;
        QV::FolderItemDrawInfo info;
        const wchar_t* text;
        bool has;
    };
    // Words are joined by line breaks with none at the end. The page line starts at 2 pages, so 1,
    // 0 and -3 add nothing.
    const Case cases[] = {
        {"one page, no marker", Info([](auto&) {}), L"", false},
        {"two pages", Info([](auto& i) { i.pageCount = 2; }), L"2 Pages", true},
        {"no pages", Info([](auto& i) { i.pageCount = 0; }), L"", false},
        {"negative page count", Info([](auto& i) { i.pageCount = -3; }), L"", false},
        {"every marker in order",
         Info([](auto& i) {
             i.onPhotoService = i.hasIccProfile = i.hasExif = i.hasXmp = i.hasIptc = true;
             i.isGhosted = i.isLink = i.imageFlag4 = true;
             i.pageCount = 12;
         }),
         L"Error\nLink\nHidden\nIPTC\nXMP\nEXIF\nICC\nFlickr\n12 Pages", true},
        {"exif only", Info([](auto& i) { i.hasExif = true; }), L"EXIF", true},
        {"photo service and xmp", Info([](auto& i) { i.onPhotoService = i.hasXmp = true; }), L"XMP\nFlickr", true},
        {"plain folder", Info([](auto& i) { i.isFolder = true; i.isImage = false; }), L"", false},
        // A folder shows no words, yet the test still sees its markers.
        {"hidden folder", Info([](auto& i) { i.isFolder = true; i.isGhosted = true; }), L"", true},
        {"linked folder of pages", Info([](auto& i) { i.isFolder = i.isLink = true; i.pageCount = 3; }), L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QV::FormatItemAnnotation(c.info), c.text);
        EXPECT_EQ(QV::HasItemAnnotation(c.info), c.has);
    }
}

}  // namespace
