/*
 * Turns the program's arguments into one text and a start switch. ParseCommandLine resolves each
 * argument by itself and joins the results, while FindStartSwitch looks at the raw arguments, so a
 * switch it recognises stays in the text as well. Nothing is kept between calls.
 */
#include "mainframe/app/command_line.h"

#include <cwctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/text.h"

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

// "scheme:" as an address starts: a letter, then letters, digits, '+', '-' or '.'.
bool HasScheme(std::wstring_view text)
{
    // A relative name with a colon, such as "a:b.jpg", counts as an address too and stays
    // unresolved; "1:2.jpg" starts with a digit and does not.
    const std::size_t colon = text.find(L':');
    if (colon == std::wstring_view::npos || colon == 0 || !std::iswalpha(text[0]))
        return false;
    for (const wchar_t c : text.substr(0, colon))
        if (!std::iswalnum(c) && c != L'+' && c != L'-' && c != L'.')
            return false;
    return true;
}

std::wstring Resolve(const std::wstring& arg, const std::wstring& workingFolder)
{
    if (workingFolder.empty() || arg.empty() || arg.front() == L'/' || arg.front() == L'-' || arg.front() == L'"' ||
        HasScheme(arg))
        return arg;
    // With "/home/a" as the working folder, "../b.jpg" becomes "/home/b.jpg", while "." becomes
    // "/home/a/" and loses its slash below; the root "/" keeps its only one.
    std::wstring path = (std::filesystem::path(workingFolder) / arg).lexically_normal().wstring();
    // "." names the folder itself, without a '/' after it.
    while (path.size() > 1 && path.back() == L'/')
        path.pop_back();
    return path;
}

} // namespace

StartSwitch FindStartSwitch(const std::vector<std::wstring>& args)
{
    if (args.empty())
        return StartSwitch::None;
    std::wstring_view last = args.back();
    // The longer prefix is tested first, since "--X" also starts with "-" and would be cut to
    // "-X", which matches no keyword.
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

CommandLine ParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& workingFolder)
{
    CommandLine line;
    for (const std::wstring& arg : args) {
        // Tests the text, not the position, so empty leading arguments add no space.
        if (!line.text.empty())
            line.text += L' ';
        line.text += Resolve(arg, workingFolder);
    }
    line.startSwitch = FindStartSwitch(args);
    return line;
}

std::wstring CurrentWorkingFolder()
{
    std::error_code error;
    // With the error_code form, a folder that cannot be read gives an empty result instead of an
    // exception.
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::wstring() : QV::Platform::FileNameToWide(folder.string());
}
