#include "formats/jpeg/jpeg_options.h"

#include <gtest/gtest.h>

#include <climits>

#include "base/referenced.h"
#include "formats/jpeg/load_jpg.h"

namespace {

TEST(JpegQualityText, TheFieldsTextGivesItsLeadingNumber)
{
    struct Case {
        const wchar_t* text;
        int quality;
    };
    const Case cases[] = {
        {L"80%", 80},      {L"abc", 0},     {L"120", 120}, {L"", 0},         {L"%", 0},
        {L"75", 75},       {L" 42%", 42},   {L"7a9", 7},   {L"-5", -5},      {L"+9", 9},
        {L"0050%", 50},    {L"99999999999", INT_MAX},      {L"-99999999999", INT_MIN},
        {L"\u0663\u0664", 0},  // digits of another script are no digits here
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV::ParseJpegQuality(c.text), c.quality) << testing::PrintToString(std::wstring(c.text));
}

TEST(JpegQualityText, FormatAndParseAgree)
{
    EXPECT_EQ(QV::FormatJpegQuality(75), L"75%");
    for (int quality : {0, 1, 50, 99, 100})
        EXPECT_EQ(QV::ParseJpegQuality(QV::FormatJpegQuality(quality)), quality);
}

TEST(JpegOptions, ASnapshotPutsTheLoadersOptionsBack)
{
    QV::ScopeObj<CLoadJpg> loader;
    loader.Quality = 60;
    loader.Progressive = true;
    loader.Optimize = false;
    const QV::JpegOptions before = QV::JpegOptions::From(loader);

    loader.Quality = 95;
    loader.Progressive = false;
    loader.Optimize = true;
    loader.Arithmetic = true;
    before.ApplyTo(loader);

    EXPECT_EQ(QV::JpegOptions::From(loader), before);
    EXPECT_EQ(loader.Quality, 60);
    EXPECT_TRUE(loader.Progressive);
    EXPECT_FALSE(loader.Optimize);
    EXPECT_FALSE(loader.Arithmetic);
}

} // namespace
