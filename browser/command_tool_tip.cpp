/*
 * Looks up a command's string and cuts the button tip out of it.
 */
#include "browser/command_tool_tip.h"

#include "platform/string_table.h"

std::wstring CommandToolTipOf(const wchar_t* text)
{
    if (text == nullptr)
        return std::wstring();
    const std::wstring whole(text);
    const std::size_t lineFeed = whole.find(L'\n');
    // "Opens a file\nOpen" gives "Open"; a line feed at the end gives empty text.
    return lineFeed == std::wstring::npos ? whole : whole.substr(lineFeed + 1);
}

std::wstring LoadCommandToolTip(unsigned commandId)
{
    return CommandToolTipOf(QV::Platform::FindString(commandId));
}
