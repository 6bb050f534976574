/*
 * Checks how start arguments turn into a switch and a text. FindStartSwitch picks the switch from
 * the argument list alone, while ParseCommandLine returns the switch together with the text and
 * can take a working folder as its second argument. The cases are tables of plain values, so a new
 * rule is one more row.
 */
#include "mainframe/app/command_line.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
    std::vector<std::wstring> args;
    StartSwitch expected;
};

TEST(CommandLine, TheSwitchIsTheLastWholeArgumentInAnyCase)
{
    // One or two leading dashes make a switch and three do not; an empty list gives None.
    const SwitchCase cases[] = {
        {{}, StartSwitch::None},
        {{L"-RegServer"}, StartSwitch::RegServer},
        {{L"--regserver"}, StartSwitch::RegServer},
        {{L"-UNREGSERVER"}, StartSwitch::UnregServer},
        {{L"--Embedding"}, StartSwitch::Automation},
        {{L"-automation"}, StartSwitch::Automation},
        {{L"/home/a b/pictures", L"-AutoRun"}, StartSwitch::AutoRun},
        // Followed by more text, a switch is not one: the browser starts normally.
        {{L"-RegServer", L"x"}, StartSwitch::None},
        {{L"-RegServer x"}, StartSwitch::None},
        // A path is never a switch, even one that ends in a keyword.
        {{L"/Embedding"}, StartSwitch::None},
        {{L"/home/user/Embedding"}, StartSwitch::None},
        {{L"-RegServers"}, StartSwitch::None},
        {{L"---RegServer"}, StartSwitch::None},
    };
    for (const SwitchCase& c : cases) {
        // Brackets keep argument borders visible on failure: [-RegServer][x] differs from
        // [-RegServer x].
        std::wstring shown;
        for (const auto& arg : c.args)
            shown += L"[" + arg + L"]";
        // The narrowing copies character by character, so it suits only ASCII arguments such as
        // these.
        EXPECT_EQ(FindStartSwitch(c.args), c.expected) << std::string(shown.begin(), shown.end());
    }
}

TEST(CommandLine, TheTextIsTheArgumentsJoinedAsTheFrameReceivesThem)
{
    // The space inside the path stays as it is, with no quotes added.
    const CommandLine line = ParseCommandLine({L"/home/a b/c.jpg"});
    EXPECT_EQ(line.text, L"/home/a b/c.jpg");
    EXPECT_EQ(line.startSwitch, StartSwitch::None);

    const CommandLine launched = ParseCommandLine({L"-Embedding"});
    EXPECT_EQ(launched.text, L"-Embedding");
    EXPECT_EQ(launched.startSwitch, StartSwitch::Automation);
}

TEST(CommandLine, RelativePathsAreTakenFromTheWorkingFolder)
{
    // Dot segments are resolved: "../other" drops "pics", and "./" leaves no trailing slash.
    // Absolute paths, smb addresses and switches pass unchanged.
    const struct {
        std::wstring arg;
        std::wstring text;
    } cases[] = {
        {L".", L"/home/ann/pics"},
        {L"./", L"/home/ann/pics"},
        {L"photo.jpg", L"/home/ann/pics/photo.jpg"},
        {L"sub/photo.jpg", L"/home/ann/pics/sub/photo.jpg"},
        {L"../other", L"/home/ann/other"},
        {L"/abs/photo.jpg", L"/abs/photo.jpg"},
        {L"smb://server/share/photo.jpg", L"smb://server/share/photo.jpg"},
        {L"-AutoRun", L"-AutoRun"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCommandLine({c.arg}, L"/home/ann/pics").text, c.text) << c.arg;
    }
    EXPECT_EQ(ParseCommandLine({L"photo.jpg"}).text, L"photo.jpg") << "without a working folder";
}

} // namespace
