#include "platform/mail_client.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/file_fixtures.h"

namespace QV::Platform {
namespace {

using Test::ReadText;
using Test::TempFolder;
using Test::WriteText;

// A stand-in for xdg-email that records its arguments, one per NUL-ended
// field, and exits with `exitCode`.
std::string MakeFakeXdgEmail(const TempFolder& folder, int exitCode)
{
    const std::string program = folder.Native("xdg-email");
    WriteText(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(program.c_str(), 0755);
    return program;
}

std::vector<std::string> RecordedArguments(const std::string& program)
{
    std::vector<std::string> arguments;
    const std::string text = ReadText(program + ".args");
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

TEST(XdgEmailArguments, EveryValueIsOneArgumentBehindItsOption)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        MailMessage message;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"documents only",
         {{}, {}, {}, {{L"/pics/my holiday.jpg", L""}, {L"/pics/\"quoted\" 'name'.jpg", L""}}},
         {"xdg-email", "--utf8", "--attach", "/pics/my holiday.jpg", "--attach", "/pics/\"quoted\" 'name'.jpg"}},
        {"leading dash and relative path",
         {{}, {}, {}, {{L"-rf.jpg", L""}}},
         {"xdg-email", "--utf8", "--attach", cwd + "/-rf.jpg"}},
        {"report",
         {L"support@example.org", L"Bug; $(rm -rf ~)", L"--- Report\n\"text\"", {}},
         {"xdg-email", "--utf8", "--subject", "Bug; $(rm -rf ~)", "--body", "--- Report\n\"text\"", "--to",
          "support@example.org"}},
        {"non-ASCII", {{}, L"\u00c4rger", {}, {}}, {"xdg-email", "--utf8", "--subject", "\xc3\x84rger"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgEmailArguments("xdg-email", c.message), c.expected) << c.name;
}

TEST(XdgEmailClient, OddFileNamesReachTheHelperIntact)
{
    TempFolder folder;
    const std::string oddName = "-a \"b\" 'c' $d;e.jpg";
    WriteText(folder.path / oddName, "image");
    const std::string program = MakeFakeXdgEmail(folder, 0);

    const MailMessage message{L"", L"Subject", L"", {{folder.Wide(oddName), L""}}};
    EXPECT_EQ(MakeXdgEmailClient(program)->Send(message, ""), MailResult::HandedOver);
    const std::vector<std::string> expected{"--utf8", "--subject", "Subject", "--attach", folder.Native(oddName)};
    EXPECT_EQ(RecordedArguments(program), expected);
}

TEST(XdgEmailClient, AnAttachmentGoesUnderItsShownName)
{
    TempFolder folder;
    QV::Test::TempPathOverride temp(folder.path);
    WriteText(folder.path / "QV1234.TMP", "zip bytes");
    const std::string program = MakeFakeXdgEmail(folder, 0);

    const MailMessage message{L"", L"", L"", {{folder.Wide("QV1234.TMP"), L"SystemParameters.zip"}}};
    ASSERT_EQ(MakeXdgEmailClient(program)->Send(message, ""), MailResult::HandedOver);
    const auto arguments = RecordedArguments(program);
    ASSERT_EQ(arguments.size(), 3u);
    const std::filesystem::path attached = arguments[2];
    EXPECT_EQ(attached.filename(), "SystemParameters.zip");
    EXPECT_EQ(attached.parent_path().parent_path(), folder.path);
    EXPECT_EQ(ReadText(attached), "zip bytes");
}

TEST(XdgEmailClient, FailuresAreNotHandedOver)
{
    TempFolder folder;
    const MailMessage message{L"", L"Subject", L"", {}};
    EXPECT_EQ(MakeXdgEmailClient(MakeFakeXdgEmail(folder, 3))->Send(message, ""), MailResult::Failed);
    EXPECT_EQ(MakeXdgEmailClient(folder.Native("missing"))->Send(message, ""), MailResult::Failed);
    const MailMessage missingFile{L"", L"", L"", {{folder.Wide("gone.jpg"), L"shown.jpg"}}};
    EXPECT_EQ(MakeXdgEmailClient(MakeFakeXdgEmail(folder, 0))->Send(missingFile, ""), MailResult::Failed);
}

} // namespace
} // namespace QV::Platform
