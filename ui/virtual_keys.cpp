/*
 * Turns a virtual-key code into the label shown for it. Digits, letters, keypad digits and
 * function keys are worked out from their place in a run of consecutive codes; other keys are
 * looked up in a constant table.
 */
#include "ui/virtual_keys.h"

#include <iterator>

namespace QV {
namespace {

struct KeyName {
    WORD key;
    const wchar_t* name;
};

// No code has two rows, so the order of the rows does not affect the lookup.
constexpr KeyName kKeyNames[] = {
    {VK_BACK, L"Backspace"},   {VK_TAB, L"Tab"},           {VK_CLEAR, L"Num 5"},      {VK_RETURN, L"Enter"},
    {VK_PAUSE, L"Pause"},      {VK_CAPITAL, L"Caps Lock"}, {VK_ESCAPE, L"Esc"},       {VK_SPACE, L"Space"},
    {VK_PRIOR, L"Page Up"},    {VK_NEXT, L"Page Down"},    {VK_END, L"End"},          {VK_HOME, L"Home"},
    {VK_LEFT, L"Left"},        {VK_UP, L"Up"},             {VK_RIGHT, L"Right"},      {VK_DOWN, L"Down"},
    {VK_SNAPSHOT, L"Prnt Scrn"}, {VK_INSERT, L"Insert"},   {VK_DELETE, L"Delete"},    {VK_APPS, L"Application"},
    {VK_MULTIPLY, L"Num *"},   {VK_ADD, L"Num +"},         {VK_SUBTRACT, L"Num -"},
    {VK_DECIMAL, L"Num Del"},  {VK_DIVIDE, L"Num /"},      {VK_NUMLOCK, L"Num Lock"}, {VK_SCROLL, L"Scroll Lock"},
    {VK_OEM_1, L";"},          {VK_OEM_PLUS, L"="},        {VK_OEM_COMMA, L","},      {VK_OEM_MINUS, L"-"},
    {VK_OEM_PERIOD, L"."},     {VK_OEM_2, L"/"},           {VK_OEM_3, L"`"},          {VK_OEM_4, L"["},
    {VK_OEM_5, L"\\"},         {VK_OEM_6, L"]"},           {VK_OEM_7, L"'"},
};

} // namespace

std::wstring GetKeyNameText(WORD virtualKey)
{
    // These codes equal the characters' own values, so the code itself becomes the one-letter
    // name.
    if ((virtualKey >= L'0' && virtualKey <= L'9') || (virtualKey >= L'A' && virtualKey <= L'Z'))
        return std::wstring(1, static_cast<wchar_t>(virtualKey));
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return L"Num " + std::to_wstring(virtualKey - VK_NUMPAD0);
    // The distance from VK_F1 counts from zero, hence the added one: 0x74 - 0x70 + 1 gives "F5".
    if (virtualKey >= VK_F1 && virtualKey <= VK_F24)
        return L"F" + std::to_wstring(virtualKey - VK_F1 + 1);
    for (const KeyName& entry : kKeyNames)
        if (entry.key == virtualKey)
            return entry.name;
    return {};
}

} // namespace QV
