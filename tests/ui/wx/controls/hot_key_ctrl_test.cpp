/*
 * Checks how wx key codes become Windows virtual keys, and how a key press becomes the field's
 * value and text. A value is one word, with the virtual key in the low byte and the modifier flags
 * in the high byte. The first test calls the conversion alone, while the others work on a field in
 * a frame made anew for each test. The frame is never shown, as key events are handed directly to
 * the field's handler.
 */
#include "ui/wx/controls/hot_key_ctrl.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include "ui/dialogs/accelerator_list.h"
#include "ui/virtual_keys.h"

namespace {

using namespace QV;

TEST(CHotKeyCtrl, WxKeysBecomeTheVirtualKeysTheSettingsStore)
{
    // Letters fold to upper case, and a shifted character gives the key that bears it, so ':' and
    // ';' share one code. Keypad digits keep codes of their own, while keypad Delete and Left
    // share those of the main keys. Modifiers alone give 0.
    const struct {
        int wx;
        WORD vk;
    } cases[] = {
        {'S', 'S'},           {'s', 'S'},
        {'7', '7'},           {WXK_F1, VK_F1},
        {WXK_F12, VK_F1 + 11}, {WXK_DELETE, VK_DELETE},
        {WXK_NUMPAD_DELETE, VK_DELETE}, {WXK_NUMPAD_DECIMAL, VK_DECIMAL},
        {WXK_PAGEUP, VK_PRIOR}, {WXK_NUMPAD_LEFT, VK_LEFT},
        {WXK_NUMPAD3, VK_NUMPAD0 + 3}, {WXK_NUMPAD_DIVIDE, VK_DIVIDE},
        {WXK_RETURN, VK_RETURN}, {WXK_NUMPAD_ENTER, VK_RETURN},
        {WXK_SPACE, VK_SPACE}, {';', VK_OEM_1},
        {'\'', VK_OEM_7},     {'=', VK_OEM_PLUS},
        {'+', VK_OEM_PLUS},   {'-', VK_OEM_MINUS},
        {'_', VK_OEM_MINUS},  {':', VK_OEM_1},
        {'"', VK_OEM_7},      {'?', VK_OEM_2},
        {'|', VK_OEM_5},      {WXK_SHIFT, 0},
        {WXK_CONTROL, 0},     {WXK_NONE, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromWx(c.wx), c.vk) << "wx key " << c.wx;
}

class CHotKeyCtrlTest : public ::testing::Test {
protected:
    // The field is a child of the frame and is destroyed with it.
    ~CHotKeyCtrlTest() override { frame->Destroy(); }

    // A key press as the toolkit delivers it to the field.
    bool Press(int keyCode, bool control, bool shift, bool alt)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(field);
        event.SetId(field->GetId());
        event.m_keyCode = keyCode;
        event.m_controlDown = control;
        event.m_shiftDown = shift;
        event.m_altDown = alt;
        // A handler that skips an event leaves it for others, so true means the field kept the
        // key.
        return field->GetEventHandler()->ProcessEvent(event) && !event.GetSkipped();
    }

    // Must stay declared before the field, whose initialiser uses it as the parent.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "hot key");
    CHotKeyCtrl* field = new CHotKeyCtrl(frame, 1099);
};

TEST_F(CHotKeyCtrlTest, APressBecomesTheValueWithItsModifiersInTheirFixedOrder)
{
    // Ctrl+Shift+S is flags 2 and 1 in the high byte over 0x53, giving 0x0353.
    const struct {
        int keyCode;
        bool control, shift, alt;
        WORD hotKey;
        const char* text;
    } cases[] = {
        {'S', true, true, false, HOTKEYF_CONTROL << 8 | HOTKEYF_SHIFT << 8 | 'S', "Ctrl+Shift+S"},
        {WXK_LEFT, false, false, true, HOTKEYF_ALT << 8 | VK_LEFT, "Alt+Left"},
        {WXK_F5, true, true, true, (HOTKEYF_ALT | HOTKEYF_CONTROL | HOTKEYF_SHIFT) << 8 | (VK_F1 + 4),
         "Alt+Ctrl+Shift+F5"},
        {WXK_DELETE, false, false, false, VK_DELETE, "Delete"},
        {WXK_BACK, true, false, false, HOTKEYF_CONTROL << 8 | VK_BACK, "Ctrl+Backspace"},
    };
    // The same field serves all cases, so each press must also replace the value before it.
    for (const auto& c : cases) {
        EXPECT_TRUE(Press(c.keyCode, c.control, c.shift, c.alt)) << c.text;
        EXPECT_EQ(field->GetHotKey(), c.hotKey) << c.text;
        EXPECT_EQ(field->GetHotKeyText(), c.text);
    }
}

TEST_F(CHotKeyCtrlTest, BackspaceClearsAModifierAloneKeepsAndTabAndEscapeGoToTheDialog)
{
    field->SetHotKey(HOTKEYF_CONTROL << 8 | 'S');
    EXPECT_TRUE(Press(WXK_CONTROL, true, false, false));
    EXPECT_EQ(field->GetHotKey(), HOTKEYF_CONTROL << 8 | 'S');
    EXPECT_FALSE(Press(WXK_ESCAPE, false, false, false));
    EXPECT_FALSE(field->TakeKey(WXK_TAB, wxMOD_NONE));
    EXPECT_EQ(field->GetHotKey(), HOTKEYF_CONTROL << 8 | 'S');
    // Backspace clears only without modifiers; with Ctrl it is stored like other keys, as the
    // table above shows.
    EXPECT_TRUE(Press(WXK_BACK, false, false, false));
    EXPECT_EQ(field->GetHotKey(), 0);
    EXPECT_EQ(field->GetHotKeyText(), "None");
}

} // namespace
