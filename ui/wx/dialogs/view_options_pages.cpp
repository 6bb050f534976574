/*
 * Connects the controls of each page with the application's settings, the image loader registry or
 * the thumbnail cache. On a page, CreateControls builds the windows, OnInitDialog then loads the
 * current values into them, and OnApply writes the choices back, so the first must run before the
 * other two. The settings are held by reference, and a stored value lands directly in the
 * application's object. The cache page keeps no choices: its buttons work on the cache and then
 * read its state again for the status line.
 */
#include "ui/wx/dialogs/view_options_pages.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "base/application.h"
#include "base/message_box.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "ui/dialogs/view_options_settings.h"
#include "ui/wx/controls/number_combo.h"

namespace {

constexpr int kThumbnailSizes[] = {64, 80, 100, 128, 160, -1};
constexpr int kDelays[] = {0, 1, 2, 3, 4, 5, 10, 20, 30, -1};
// OK and Cancel, a question mark and Help.
constexpr UINT kConfirmStyle = 0x4021;

} // namespace

// Thumbnail Size

CViewOptionsThumbnails::CViewOptionsThumbnails(ApplicationSettings& settings, QV::ThumbnailCache& cache)
    : COptionsPage("Thumbnail Size", kViewOptionsHelpContext), m_settings(settings), m_cache(cache)
{
}

void CViewOptionsThumbnails::CreateControls()
{
    auto* grid = new wxFlexGridSizer(2, Gap(QV::Spacing::Related), Gap(QV::Spacing::Related));
    grid->Add(new wxStaticText(this, wxID_ANY, "Width"), 0, wxALIGN_CENTER_VERTICAL);
    m_width = QV::CreateNumberCombo(this, IDC_WIDTH);
    grid->Add(m_width);
    grid->Add(new wxStaticText(this, wxID_ANY, "Height"), 0, wxALIGN_CENTER_VERTICAL);
    m_height = QV::CreateNumberCombo(this, IDC_HEIGHT);
    grid->Add(m_height);
    SetPageContent(grid);
    for (wxComboBox* combo : {m_width, m_height}) {
        // Picking from the list arrives as wxEVT_COMBOBOX and typing as wxEVT_TEXT; both are bound
        // so that either way of changing a number marks the page modified.
        combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { SetModified(); });
        combo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetModified(); });
    }
}

void CViewOptionsThumbnails::OnInitDialog()
{
    QV::FillNumberCombo(m_width, kThumbnailSizes, m_settings.ThumbCX);
    QV::FillNumberCombo(m_height, kThumbnailSizes, m_settings.ThumbCY);
    // Filling the combos can set off the text handlers bound in CreateControls, so the mark is
    // taken back after both fills; done earlier, an untouched page could count as modified.
    SetModified(false);
}

bool CViewOptionsThumbnails::OnApply()
{
    const QV::ThumbnailSize size = QV::TypedThumbnailSize(m_settings.ThumbCX, m_settings.ThumbCY,
                                                          QV::GetComboNumber(m_width), QV::GetComboNumber(m_height));
    // Without a change the page accepts at once, so an OK that leaves the size alone neither asks
    // nor costs the cached thumbnails.
    if (!size.changed)
        return true;
    // The question comes before anything is stored: an answer other than OK returns false with the
    // settings and the cache as they were.
    if (QV::CMessageBox().Show(kConfirmId, kConfirmStyle) != IDOK)
        return false;
    m_settings.ThumbCY = size.cy;
    m_settings.ThumbCX = size.cx;
    wxBusyCursor wait;
    // Clear goes before Compact so that compacting works on the cache once it is already empty.
    m_cache.Clear();
    m_cache.Compact();
    return true;
}

// Behaviour

CViewOptionsBehaviour::CViewOptionsBehaviour(ApplicationSettings& settings)
    : COptionsPage("Behaviour", kViewOptionsHelpContext), m_settings(settings)
{
}

void CViewOptionsBehaviour::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_list = new wxCheckListBox(this, IDC_LIST, wxDefaultPosition, wxSize(460, 260), 0, nullptr, wxLB_HSCROLL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetPageContent(sizer);
}

void CViewOptionsBehaviour::OnInitDialog()
{
    // The rows in the order of their texts, each knowing its option.
    std::vector<std::pair<std::wstring, std::size_t>> rows;
    for (std::size_t i = 0; i < std::size(QV::kBehaviourOptions); ++i)
        rows.emplace_back(g_Application.GetString(QV::kBehaviourOptions[i].textId), i);
    // As a reader looks for them: without regard to case.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        // Texts equal but for case fall back to the exact comparison, which gives them a fixed
        // order: "Open" goes before "open", because the code of O (79) is below that of o (111).
        const int order = wxString(a.first).CmpNoCase(b.first);
        return order != 0 ? order < 0 : a.first < b.first;
    });
    // Starting from an empty list keeps a second call from doubling the rows.
    m_list->Clear();
    for (const auto& [text, option] : rows) {
        // The client data holds the option's index in kBehaviourOptions as a number, not a real
        // pointer, so nothing may dereference or free it. If option 3 sorts first, it becomes row
        // 0 with client data 3.
        const unsigned int row = static_cast<unsigned int>(
            m_list->Append(text, reinterpret_cast<void*>(static_cast<uintptr_t>(option))));
        m_list->Check(row, m_settings.*QV::kBehaviourOptions[option].setting);
    }
}

bool CViewOptionsBehaviour::OnApply()
{
    // The row is only a display position; the client data leads back to the option. Row 0 with
    // client data 3 therefore writes the setting of kBehaviourOptions[3], however the texts were
    // sorted.
    for (unsigned int row = 0; row < m_list->GetCount(); ++row) {
        const auto option = reinterpret_cast<uintptr_t>(m_list->GetClientData(row));
        m_settings.*QV::kBehaviourOptions[option].setting = m_list->IsChecked(row);
    }
    return true;
}

// SlideShow

CViewOptionsSlideShow::CViewOptionsSlideShow(ApplicationSettings& settings)
    : COptionsPage("SlideShow", kViewOptionsHelpContext), m_settings(settings)
{
}

void CViewOptionsSlideShow::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The check boxes are not kept in members; OnInitDialog and OnApply find them by these ids
    // through kSlideShowBoxes.
    sizer->Add(new wxCheckBox(this, IDC_REPEAT, "Repeat images"), 0, wxBOTTOM, Gap(QV::Spacing::Related));
    sizer->Add(new wxCheckBox(this, IDC_SHUFFLE, "Shuffle images into a random order"), 0, wxBOTTOM,
               Gap(QV::Spacing::Related));
    sizer->Add(new wxCheckBox(this, IDC_SUBFOLDERS, "Display images in subfolders"), 0, wxBOTTOM,
               Gap(QV::Spacing::Related));
    sizer->Add(new wxCheckBox(this, IDC_TOOLBAR, "Show buttons"), 0, wxBOTTOM, Gap(QV::Spacing::Unrelated));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Time delay between displaying images"), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    m_delay = QV::CreateNumberCombo(this, IDC_DELAY);
    row->Add(m_delay);
    sizer->Add(row);
    SetPageContent(sizer);
}

namespace {

// Ties a check box id to the settings member it shows. Loading and storing walk the same table, so
// a further switch needs one row there and a check box with that id in CreateControls, since both
// walks use what FindWindow returns.
struct SlideShowBox {
    int id;
    bool ApplicationSettings::*setting;
};
constexpr SlideShowBox kSlideShowBoxes[] = {
    {CViewOptionsSlideShow::IDC_REPEAT, &ApplicationSettings::Repeat},
    {CViewOptionsSlideShow::IDC_SHUFFLE, &ApplicationSettings::Shuffle},
    {CViewOptionsSlideShow::IDC_SUBFOLDERS, &ApplicationSettings::RecursSubFolders},
    {CViewOptionsSlideShow::IDC_TOOLBAR, &ApplicationSettings::SlideShowToolBar},
};

} // namespace

void CViewOptionsSlideShow::OnInitDialog()
{
    for (const SlideShowBox& box : kSlideShowBoxes)
        static_cast<wxCheckBox*>(FindWindow(box.id))->SetValue(m_settings.*box.setting);
    QV::FillNumberCombo(m_delay, kDelays, m_settings.Delay);
}

bool CViewOptionsSlideShow::OnApply()
{
    for (const SlideShowBox& box : kSlideShowBoxes)
        m_settings.*box.setting = static_cast<wxCheckBox*>(FindWindow(box.id))->GetValue();
    m_settings.Delay = QV::GetComboNumber(m_delay);
    return true;
}

// Image Capture

CViewOptionsCapture::CViewOptionsCapture(const ImageLoaderRegistry& registry)
    : COptionsPage("Image Capture", kViewOptionsHelpContext), CImageLoaderDlgImpl<CViewOptionsCapture>(registry)
{
}

void CViewOptionsCapture::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Specify the format images will be saved in when captured from the screen or a scanner.  "),
               0, wxBOTTOM, 10);
    // The format controls belong to the CImageLoaderDlgImpl base, which also loads and saves the
    // choice; this page only gives them a parent and a place.
    sizer->Add(CreateLoaderControls(this), 0, wxEXPAND);
    SetPageContent(sizer);
}

// Cache

CViewOptionsCache::CViewOptionsCache(QV::ThumbnailCache& cache)
    : COptionsPage("Cache", kViewOptionsHelpContext), m_cache(cache)
{
}

void CViewOptionsCache::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "Thumbnail Cache File:"), 0, wxBOTTOM, Gap(QV::Spacing::Related));
    m_path = new wxTextCtrl(this, IDC_PATH, wxEmptyString, wxDefaultPosition, wxSize(420, -1), wxTE_READONLY);
    sizer->Add(m_path, 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    m_status = new wxStaticText(this, IDC_STATUS, wxEmptyString);
    sizer->Add(m_status, 0, wxEXPAND | wxBOTTOM, Gap(QV::Spacing::Unrelated));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, IDC_CLEAR, "Clear"), 0, wxRIGHT, Gap(QV::Spacing::Related));
    buttons->Add(new wxButton(this, IDC_COMPACT, "Compact"));
    sizer->Add(buttons);
    SetPageContent(sizer);
    // Button events are command events and travel up to the parent window, so the page catches
    // both by id without keeping the buttons in members.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, IDC_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCompact(); }, IDC_COMPACT);
}

void CViewOptionsCache::UpdateStatus()
{
    const std::wstring path = m_cache.GetPath();
    int count = 0;
    {
        // The inner block ends the wait cursor as soon as the count is known, because wxBusyCursor
        // puts the pointer back in its destructor.
        wxBusyCursor wait;
        count = m_cache.GetCount();
    }
    // ChangeValue sets the text without sending wxEVT_TEXT, which SetValue would do.
    m_path->ChangeValue(path);
    // The count comes from the cache and the size from the file at its path, both read anew on
    // each call, so the line follows a Clear as well as a Compact.
    m_status->SetLabel(QV::Format(L"Status: %d cached thumbnails (%s)", count, QV::FormatFileSize(QV::GetFileSize(path))));
}

// Works at once, outside OnApply, so Cancel on the sheet does not bring the thumbnails back.
void CViewOptionsCache::OnClear()
{
    {
        wxBusyCursor wait;
        m_cache.Clear();
    }
    UpdateStatus();
}

void CViewOptionsCache::OnCompact()
{
    {
        wxBusyCursor wait;
        m_cache.Compact();
    }
    UpdateStatus();
}

// Both getters read the text back from the controls, so CreateControls must have run: the pointers
// are null until then.
wxString CViewOptionsCache::GetStatusText() const { return m_status->GetLabel(); }

wxString CViewOptionsCache::GetPathText() const { return m_path->GetValue(); }
