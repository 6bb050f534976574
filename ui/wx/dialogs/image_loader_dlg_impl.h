// The output-format choice of a dialog or option page: a combo box of the
// formats that can be written (control 1055, each entry with the command
// picture 74) and "Format Options..." (1126) for the chosen one, enabled when
// the format has options. The host makes the controls with
// CreateLoaderControls, calls InitLoaderChoice when it fills its controls and
// SaveLoaderChoice when its result is accepted. ImageLoaderChoice holds what
// it decides.
#pragma once

#include <string>

#include "formats/image_loader_registry.h"
#include "ui/dialogs/image_loader_choice.h"

class wxBitmapComboBox;
class wxButton;
class wxCommandEvent;
class wxSizer;
class wxWindow;

namespace QV {

// The part of the mixin that does not depend on its host's type.
class CImageLoaderDlgBase {
public:
    enum { IDC_LOADER = 1055, IDC_FORMAT_OPTIONS = 1126 };
    static constexpr int kFormatImage = 74;

    CImageLoaderDlgBase(const ImageLoaderRegistry& registry, std::wstring section);
    virtual ~CImageLoaderDlgBase() = default;
    CImageLoaderDlgBase(const CImageLoaderDlgBase&) = delete;
    CImageLoaderDlgBase& operator=(const CImageLoaderDlgBase&) = delete;

    // The combo and the button side by side, children of `parent`.
    wxSizer* CreateLoaderControls(wxWindow* parent);

    void OnLoaderChanged();
    void OnFormatOptions();
    void EnsureLoader();
    // Stores the choice and the format's options; true.
    bool SaveLoaderChoice();
    const std::wstring& GetSection() const { return m_choice.GetSection(); }

    ImageLoaderChoice& GetLoaderChoice() { return m_choice; }
    wxBitmapComboBox* GetLoaderCombo() const { return m_combo; }
    wxButton* GetFormatOptionsButton() const { return m_options; }

protected:
    // Reads the saved choice, lists the formats and selects the saved one (or
    // the first), then runs OnLoaderChanged.
    void InitLoaderChoiceIn(wxWindow& host);
    // After every change of the selection, including the first at init.
    virtual void OnLoaderChoiceChanged() {}

private:
    int CurrentIndex() const;

    ImageLoaderChoice m_choice;
    wxBitmapComboBox* m_combo = nullptr;
    wxButton* m_options = nullptr;
};

// T is the host window class, derived from this mixin.
template <typename T>
class CImageLoaderDlgImpl : public CImageLoaderDlgBase {
public:
    explicit CImageLoaderDlgImpl(const ImageLoaderRegistry& registry, std::wstring section = L"Capture")
        : CImageLoaderDlgBase(registry, std::move(section))
    {
    }

    void InitLoaderChoice() { InitLoaderChoiceIn(*static_cast<T*>(this)); }
};

} // namespace QV
