// The main window's menu bar as the program's own drawn bar: one button per
// top-level menu, drawn in the program's colours, that opens its menu below
// it. Menu items carry the pictures of their commands from the shared
// command pictures. While the bar tracks a menu, pop-up menus get a flat
// frame of one colour and a flat fill (GTK makes and draws the pop-up
// windows, so a style provider stands in for painting their frames).
// UI thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/win_types.h"

namespace QV {
class CRender;
}

// TrackPopupMenu flags the bar knows.
constexpr UINT TPM_RETURNCMD = 0x0100;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;

class QuorvandaleCommandBarCtrl : public wxWindow {
public:
    // Pictures of 20 x 20 in menus make buttons 26 pixels square.
    static constexpr int kMenuImageSize = 20;
    static constexpr int kButtonHeight = kMenuImageSize + 6;
    // The width of a menu's frame, as the system's dialog frame.
    static constexpr int kFlatFrameWidth = 3;

    explicit QuorvandaleCommandBarCtrl(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~QuorvandaleCommandBarCtrl() override;

    // A button titled `title` ("&" marks nothing) that opens `menu`; the bar
    // owns the menu.
    void AddMenu(const std::wstring& title, wxMenu* menu);
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    wxMenu* GetMenu(int index) const { return m_buttons.at(static_cast<std::size_t>(index)).menu.get(); }
    RECT GetButtonRect(int index) const;

    // Command id -> index in the shared command pictures; filled by the main window.
    std::map<UINT, int> commandImages;
    // Rebuilds the command of each picture index from commandImages (zero
    // where no command has the picture; of two commands with one picture the
    // larger id wins) and gives the menus' items their pictures.
    void UpdateCommandImages();
    const std::vector<WORD>& GetImageCommands() const { return m_imageCommands; }
    // The picture an item of `command` takes, from commandImages and the
    // shared command pictures; a null bitmap for none. Menus made with it
    // (MakeMenu) have their pictures from the start.
    wxBitmap CommandPicture(UINT command) const;

    // Called with each menu just before the bar shows it (its own and the
    // pop-ups it tracks), so that the menu's items take their current states.
    std::function<void(wxMenu&)> onMenuOpening;

    // Shows the menu at the screen point (x moved onto a visible display)
    // with the flat menu frames. With TPM_RETURNCMD the chosen command is
    // returned (0: none); otherwise it is queued to the parent as a menu
    // command and the answer is whether one was chosen.
    int DoTrackPopupMenu(wxMenu& menu, UINT flags, int x, int y);
    // Stands in for the toolkit's pop-up loop when set (tests record the
    // menu here): the chosen command's id, 0 for none.
    std::function<int(wxMenu& menu, const POINT& at)> popupLoop;
    // True while a menu is tracked.
    bool IsMenuActive() const { return m_menuActive; }
    // The style of the flat menus.
    static std::string FlatMenuStyle();

    // The bar's picture into the renderer, whose rectangle is the client area.
    void Paint(QV::CRender& render);

    // The button whose title marks `letter` (after "&", in any case) opens
    // its menu; false when no title marks it. The bar's window answers
    // Alt+letter through this.
    bool OpenMenuByMnemonic(wchar_t letter);
    // The button a menu's Left (-1) or Right (+1) moves to from `index`,
    // round the bar's ends.
    int NeighbourButton(int index, int step) const;
    // A key pressed (or released) in the bar's top-level window, as GDK names
    // it: Alt pressed and released with no other key between puts the bar
    // into keyboard mode, or takes it out.
    void OnWindowKey(unsigned keyval, bool pressed);
    // Keyboard mode: the focus is on the bar with its first title hot; Left
    // and Right move along the titles, Down, Up, Enter or a title's letter
    // opens a menu, Escape gives the focus back to where it was.
    void EnterKeyboardMode();
    void LeaveKeyboardMode();
    bool IsKeyboardMode() const { return m_keyboardMode; }
    // A key in keyboard mode; false for one the bar leaves to the window.
    bool OnKeyboardModeKey(int keyCode);
    // The button drawn hot and pressed, -1 for none (for tests).
    int GetHotButton() const { return m_hot; }
    int GetPressedButton() const { return m_pressed; }

protected:
    wxSize DoGetBestSize() const override;

private:
    struct Button {
        std::wstring title;
        std::unique_ptr<wxMenu> menu;
        int width = 0;
    };

    int HitTest(const wxPoint& point) const;
    // Opens the menu of the button `index`; while it is open Left and Right
    // close it and open the neighbour's, as a menu bar does.
    void OpenMenu(int index);
    // Asks the open menu to close and the one of `index` to open next.
    void SwitchToMenu(int index);
    static int OnMenuKey(void* menu, void* event, void* bar);
    void OnCharHook(wxKeyEvent& event);
    static int OnWindowKeyEvent(void* window, void* event, void* bar);
    void OnKillFocus(wxFocusEvent& event);
    void ApplyImages(wxMenu& menu);
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    std::vector<Button> m_buttons;
    std::vector<WORD> m_imageCommands;
    int m_hot = -1;
    int m_pressed = -1;
    bool m_menuActive = false;
    // The menu to open once the open one has closed; -1 for none.
    int m_switchTo = -1;
    wxWindow* m_keyWindow = nullptr;
    // Alt is down and no other key has been pressed since.
    bool m_altAlone = false;
    bool m_keyboardMode = false;
    // Where the focus was before keyboard mode took it.
    wxWeakRef<wxWindow> m_focusBefore;
};
