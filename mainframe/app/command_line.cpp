#include "mainframe/app/command_line.h"

#include <cwctype>
#include <string_view>

namespace {

bool SameText(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

} // namespace

StartSwitch FindStartSwitch(const std::vector<std::wstring>& args)
{
    if (args.empty())
        return StartSwitch::None;
    std::wstring_view last = args.back();
    if (last.starts_with(L"--"))
        last.remove_prefix(2);
    else if (last.starts_with(L"-"))
        last.remove_prefix(1);
    else
        return StartSwitch::None;
    struct Keyword {
        std::wstring_view name;
        StartSwitch value;
    };
    static constexpr Keyword kKeywords[] = {
        {L"UnregServer", StartSwitch::UnregServer}, {L"RegServer", StartSwitch::RegServer},
        {L"Automation", StartSwitch::Automation},   {L"Embedding", StartSwitch::Automation},
        {L"AutoRun", StartSwitch::AutoRun},
    };
    for (const Keyword& keyword : kKeywords)
        if (SameText(last, keyword.name))
            return keyword.value;
    return StartSwitch::None;
}

CommandLine ParseCommandLine(const std::vector<std::wstring>& args)
{
    CommandLine line;
    for (const std::wstring& arg : args) {
        if (!line.text.empty())
            line.text += L' ';
        line.text += arg;
    }
    line.startSwitch = FindStartSwitch(args);
    return line;
}
