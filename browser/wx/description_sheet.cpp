/*
 * Shows a modal sheet for editing an image's description, with a preview on the left and five tabs
 * on the right. The two editable pages pass texts to and from one shared model: Fill copies model
 * to controls, Store copies controls to model, and the model's Save then writes them. The three
 * list pages only read the image's metadata. The window must exist before its controls are built,
 * and the controls before the pages, since the pages are children of the tab control's container.
 * Stepping to another image saves first, then refills the same pages through Reload.
 */
#include "browser/wx/description_sheet.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <utility>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "base/message_box.h"
#include "base/wx/dialog_buttons.h"
#include "browser/description_lists.h"
#include "browser/image_state.h"
#include "browser/wx/preview_paint.h"
#include "imaging/render.h"
#include "platform/font.h"
#include "platform/string_table.h"
#include "ui/property.h"
#include "ui/wx/controls/dialog_tab_ctrl.h"
#include "ui/wx/controls/property_list_ctrl.h"
#include "ui/wx/controls/spell_edit.h"

namespace {

// The sheet's size, and the preview's width, in dialog units.
constexpr int kWidthDialogUnits = 431;
constexpr int kHeightDialogUnits = 334;
constexpr int kPreviewWidthDialogUnits = 130;
// The width of each of the two resolution edits, in dialog units too.
constexpr int kResolutionWidthDialogUnits = 36;
// The gap between related controls of a page or the sheet.
int RelatedGap(const wxWindow* window) { return QV::SpacingPixels(*window, QV::Spacing::Related); }

// String-table ids of the units, in the list's order.
constexpr unsigned kUnitNames[] = {370, 371};

// The order must match the pages array in OnInitDialog, as one index picks both the page and its
// title.
const wchar_t* const kTabTitles[] = {L"General", L"Details", L"IPTC", L"XMP", L"EXIF"};

// The heading of the read-only pages: the render's font of kind 2 (the
// interface font's metrics, face "Arial", 4 units taller, bold), the same for
// the whole run.
wxFont HeadingFont()
{
    // Static, so the render font is made at the first call and its description reused after that.
    // A LOGFONT height may be negative (-16 asks for characters 16 pixels high), hence the abs;
    // the width 0 leaves the width to the font.
    static const LOGFONTW logFont = QV::CRender::CreateFont(2)->GetLogFont();
    wxFont font(wxFontInfo(wxSize(0, std::abs(logFont.lfHeight))).FaceName(QV::Platform::GetFaceName(logFont)));
    // Just two weights come out: 700 and above is bold, anything lighter, 600 included, is normal.
    font.SetWeight(logFont.lfWeight >= FW_BOLD ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    return font;
}

// The parent window owns the label and destroys it, so callers need not keep the pointer.
wxStaticText* Label(wxWindow* parent, const wchar_t* text, int id = wxID_ANY)
{
    return new wxStaticText(parent, id, text);
}

std::wstring TextOf(const wxTextCtrl* edit) { return edit->GetValue().ToStdWstring(); }

// The rows of the description lists into a property list.
class PropertyListRows final : public IDescriptionRows {
public:
    // Keeps a reference, so the list must outlive this adapter; the Fill methods make one on the
    // stack for a single listing.
    explicit PropertyListRows(QV::CPropertyListCtrl& list) : m_list(list) {}
    void AddCategory(const std::wstring& name) override { m_list.AddItem(QV::CCategoryProperty::Create(name)); }
    void AddRow(const std::wstring& name, const std::wstring& value) override
    {
        m_list.AddItem(QV::CPropertyReadOnlyItem::Create(name, value));
    }

private:
    QV::CPropertyListCtrl& m_list;
};

} // namespace

// ---------------------------------------------------------------- General

template <class TSheet>
CDescriptionMainPage<TSheet>::CDescriptionMainPage(TSheet* sheet, wxWindow* parent)
    : wxPanel(parent, IDD), m_sheet(sheet)
{
    using Page = DescriptionSheetModel::MainPage;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Adds a label with its edit below, and pairs the edit with a pointer to the model page's
    // member. ShowTexts, Store and OnChange loop over these pairs, so a new text field needs just
    // one more call here. A proportion of 1 lets the description take the spare height, while 0
    // keeps the others at their natural height.
    const auto addEdit = [&](int id, const wchar_t* label, std::wstring Page::*field, long style, int proportion) {
        sizer->Add(Label(this, label), 0, wxLEFT | wxRIGHT | wxTOP, RelatedGap(this));
        auto* edit = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        sizer->Add(edit, proportion, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, RelatedGap(this));
        m_edits.emplace_back(edit, field);
    };
    addEdit(IDC_HEADLINE, L"File Title/Headline:", &Page::Headline, 0, 0);
    addEdit(IDC_KEYWORDS, L"Tags/Keywords: (Use ';' to separate)", &Page::Keywords, 0, 0);
    addEdit(IDC_DESCRIPTION, L"Description/Caption/Abstract:", &Page::Description, wxTE_MULTILINE, 1);

    auto* resolution = new wxBoxSizer(wxHORIZONTAL);
    // Just the width is converted from dialog units; -1 leaves the height to the control.
    const wxSize numberSize(ConvertDialogToPixels(wxSize(kResolutionWidthDialogUnits, 0)).GetWidth(), -1);
    resolution->Add(Label(this, L"Resolution:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, RelatedGap(this));
    auto* x = new wxTextCtrl(this, IDC_X_RESOLUTION, wxEmptyString, wxDefaultPosition, numberSize);
    resolution->Add(x, 0, wxALIGN_CENTER_VERTICAL);
    resolution->Add(Label(this, L"X"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, RelatedGap(this));
    auto* y = new wxTextCtrl(this, IDC_Y_RESOLUTION, wxEmptyString, wxDefaultPosition, numberSize);
    resolution->Add(y, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, RelatedGap(this));
    m_unit = new wxChoice(this, IDC_UNIT);
    resolution->Add(m_unit, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(resolution, 0, wxEXPAND | wxALL, RelatedGap(this));
    // The resolution edits sit in a row of their own, so they are paired with their members by
    // hand; from here on they load and store like the three above.
    m_edits.emplace_back(x, &Page::XResolution);
    m_edits.emplace_back(y, &Page::YResolution);
    SetSizer(sizer);

    // All the edits share one handler, which finds the field by the event's sender.
    for (const auto& [edit, field] : m_edits)
        edit->Bind(wxEVT_TEXT, &CDescriptionMainPage::OnChange, this);
    m_unit->Bind(wxEVT_CHOICE, &CDescriptionMainPage::OnUnitChange, this);
}

// Defined here, where CSpellEdit is a complete type, as destroying the object that m_spellEdit
// holds requires.
template <class TSheet>
CDescriptionMainPage<TSheet>::~CDescriptionMainPage() = default;

template <class TSheet>
void CDescriptionMainPage<TSheet>::OnInitDialog()
{
    // The units must be in the list before Fill selects one. A unit's number is its index here, so
    // kUnitNames must keep the model's order.
    for (const unsigned id : kUnitNames)
        m_unit->Append(QV::Platform::LoadString(id));
    m_spellEdit = std::make_unique<QV::CSpellEdit>();
    m_spellEdit->SubclassWindow(GetEdit(IDC_DESCRIPTION));
    Fill();
    GetEdit(IDC_DESCRIPTION)->SetFocus();
}

template <class TSheet>
wxTextCtrl* CDescriptionMainPage<TSheet>::GetEdit(int id) const
{
    // Gives null for an id that has no edit on this page, the unit choice included.
    for (const auto& [edit, field] : m_edits)
        if (edit->GetId() == id)
            return edit;
    return nullptr;
}

template <class TSheet>
void CDescriptionMainPage<TSheet>::Fill()
{
    // The unit is asked of the class, not of this sheet's model, so it carries over from one sheet
    // to the next. Selecting it from code sends no wxEVT_CHOICE, so OnUnitChange does not run.
    m_unit->SetSelection(DescriptionSheetModel::GetResolutionUnit());
    m_sheet->GetModel().FillMain();
    ShowTexts();
}

template <class TSheet>
void CDescriptionMainPage<TSheet>::ShowTexts()
{
    // ChangeValue sends no change notification: the model's dirty flag is
    // already what the page's would be.
    const DescriptionSheetModel::MainPage& texts = m_sheet->GetModel().Main();
    for (const auto& [edit, field] : m_edits)
        edit->ChangeValue(texts.*field);
}

template <class TSheet>
void CDescriptionMainPage<TSheet>::Store()
{
    // Starts from an empty page and fills each paired member, so a member of MainPage without an
    // edit would reach the model with its default value.
    DescriptionSheetModel::MainPage texts;
    for (const auto& [edit, field] : m_edits)
        texts.*field = TextOf(edit);
    m_sheet->GetModel().TakeMain(texts);
}

template <class TSheet>
void CDescriptionMainPage<TSheet>::OnChange(wxCommandEvent& event)
{
    // Passes on just the field whose edit sent the event, while Store hands over the whole page.
    for (const auto& [edit, field] : m_edits)
        if (edit == event.GetEventObject())
            m_sheet->GetModel().ChangeMain(field, TextOf(edit));
}

template <class TSheet>
void CDescriptionMainPage<TSheet>::OnUnitChange(wxCommandEvent&)
{
    const int unit = m_unit->GetSelection();
    // Without a selection the index is -1, which is no unit.
    if (unit == wxNOT_FOUND)
        return;
    // ShowTexts overwrites every edit from the model, so the model must first take what the edits
    // hold. The order is store, switch, show.
    Store();
    m_sheet->GetModel().SwitchUnit(unit);
    ShowTexts();
}

// ---------------------------------------------------------------- Details

template <class TSheet>
CDescriptionDetailsPage<TSheet>::CDescriptionDetailsPage(TSheet* sheet, wxWindow* parent)
    : wxPanel(parent, IDD), m_sheet(sheet)
{
    // A label and an edit a row, in the table's order.
    auto* grid = new wxFlexGridSizer(2, RelatedGap(this) / 2, RelatedGap(this));
    // Column 1, the edits, takes the spare width; the labels in column 0 keep theirs.
    grid->AddGrowableCol(1, 1);
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i) {
        const DescriptionDetailsField& field = kDescriptionDetailsFields[i];
        grid->Add(Label(this, field.Label), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(this, field.Control);
        edit->Bind(wxEVT_TEXT, &CDescriptionDetailsPage::OnChange, this);
        // Pushed in table order, so one index serves the field table, m_edits and the model's
        // Texts alike. Fill, Store and OnChange rely on this.
        m_edits.push_back(edit);
        // The date's edit and its button share one cell through a sizer of their own. Added to the
        // grid separately, the button would be a third item in a row of two and shift each later
        // label and edit by one cell.
        if (i == kDescriptionDateCreated) {
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            row->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, RelatedGap(this));
            auto* today = new wxButton(this, IDC_TODAY, "<- Today", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
            today->Bind(wxEVT_BUTTON, &CDescriptionDetailsPage::OnToday, this);
            row->Add(today, 0, wxALIGN_CENTER_VERTICAL);
            grid->Add(row, 1, wxEXPAND);
        } else {
            grid->Add(edit, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        }
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxEXPAND | wxALL, RelatedGap(this));
    SetSizer(sizer);
}

template <class TSheet>
void CDescriptionDetailsPage<TSheet>::Fill()
{
    m_sheet->GetModel().FillDetails();
    const DescriptionSheetModel::DetailsPage& texts = m_sheet->GetModel().Details();
    // ChangeValue sends no wxEVT_TEXT, so filling the page does not come back through OnChange as
    // an edit by the user.
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        m_edits[i]->ChangeValue(texts.Texts[i]);
}

template <class TSheet>
void CDescriptionDetailsPage<TSheet>::Store()
{
    DescriptionSheetModel::DetailsPage texts;
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        texts.Texts[i] = TextOf(m_edits[i]);
    m_sheet->GetModel().TakeDetails(texts);
}

template <class TSheet>
void CDescriptionDetailsPage<TSheet>::OnChange(wxCommandEvent& event)
{
    // The sender's position in m_edits is the field's index in the model.
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        if (m_edits[i] == event.GetEventObject())
            m_sheet->GetModel().ChangeDetails(i, TextOf(m_edits[i]));
}

template <class TSheet>
void CDescriptionDetailsPage<TSheet>::OnToday(wxCommandEvent&)
{
    // The model takes the page as typed before the date is set, so the new date replaces whatever
    // the edit held. Then just the date's edit is written back from the model.
    Store();
    m_sheet->GetModel().SetDateCreatedToday(std::chrono::system_clock::now());
    m_edits[kDescriptionDateCreated]->ChangeValue(m_sheet->GetModel().Details().Texts[kDescriptionDateCreated]);
}

// ---------------------------------------------------------------- the lists

CDescriptionListPage::CDescriptionListPage(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxGenericStaticText(this, IDC_READONLY, L"Readonly");
    heading->SetFont(HeadingFont());
    sizer->Add(heading, 0, wxALL, RelatedGap(this));
    // The list has proportion 1 and takes the height left over, so labels that a derived page adds
    // to the sizer later end up below it.
    m_list = new QV::CPropertyListCtrl(this, IDC_LIST);
    m_list->SetListStyle(QV::PLS_CATEGORIZED);
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, RelatedGap(this));
    SetSizer(sizer);
}

// The Fill methods append rows, so each calls this first; otherwise a Reload after a step would
// leave the previous image's rows above the new ones.
void CDescriptionListPage::EmptyList() { m_list->ResetContent(); }

template <class TSheet>
void CDescriptionIptcPage<TSheet>::Fill()
{
    EmptyList();
    PropertyListRows rows(*m_list);
    // Reads the metadata of the image state's present image at each call, so a refill after a step
    // shows the new image. The list pages have no part in Save, as nothing on them can be edited.
    ListIptcRecords(m_sheet->GetModel().GetImageState().GetImage().GetMetaData(QV::MetaDataIptc), rows);
}

template <class TSheet>
void CDescriptionXmpPage<TSheet>::Fill()
{
    EmptyList();
    PropertyListRows rows(*m_list);
    ListXmpNodes(m_sheet->GetModel().GetImageState().GetImage().GetMetaData(QV::MetaDataXmp), rows);
}

template <class TSheet>
CDescriptionExifPage<TSheet>::CDescriptionExifPage(TSheet* sheet, wxWindow* parent)
    : CDescriptionListPage(parent), m_sheet(sheet)
{
    m_property = new wxGenericStaticText(this, IDC_PROPERTY, L"Property");
    m_property->SetFont(HeadingFont());
    // Three text lines high whatever it says: without wxST_NO_AUTORESIZE the label would resize
    // itself to each new text.
    m_description = new wxStaticText(this, IDC_PROPERTY_DESCRIPTION, L"Property description here...", wxDefaultPosition,
                                     wxSize(-1, 3 * GetCharHeight()), wxST_NO_AUTORESIZE);
    // Both labels take the page's width, so that a new text needs no new
    // layout (a layout resizes the list, which tells its selection again).
    GetSizer()->Add(m_property, 0, wxEXPAND | wxLEFT | wxRIGHT, RelatedGap(this));
    GetSizer()->Add(m_description, 0, wxEXPAND | wxALL, RelatedGap(this));
    m_list->Bind(QV::EVT_PROPERTY_LIST_NOTIFY, &CDescriptionExifPage::OnListNotify, this);
}

template <class TSheet>
void CDescriptionExifPage<TSheet>::Fill()
{
    EmptyList();
    PropertyListRows rows(*m_list);
    // m_descriptions goes along with the rows, and OnListNotify later looks up the selected row's
    // name in it.
    ListExifTags(m_sheet->GetModel().GetImageState().GetImage().GetMetaData(QV::MetaDataExif), rows,
                 m_descriptions);
}

template <class TSheet>
void CDescriptionExifPage<TSheet>::OnListNotify(QV::PropertyListEvent& event)
{
    // Skip lets other handlers of the list's event see it too, whichever way this one returns.
    event.Skip();
    // Other notifications, and a selection change that carries no row, leave both labels as they
    // are.
    if (event.GetCode() != QV::PLN_SELCHANGE || event.GetRow() == nullptr)
        return;
    const std::wstring& name = event.GetRow()->Name();
    // SetLabelText shows an ampersand in the name as it is, where SetLabel would take it for a
    // shortcut mark.
    m_property->SetLabelText(name);
    if (const auto found = m_descriptions.find(name); found != m_descriptions.end())
        m_description->SetLabelText(found->second);
}

// The page templates' members are defined in this source file, so they must be instantiated here,
// after their definitions, for other files to link to them. A further page template needs its own
// line.
template class CDescriptionMainPage<CDescriptionSheet>;
template class CDescriptionDetailsPage<CDescriptionSheet>;
template class CDescriptionIptcPage<CDescriptionSheet>;
template class CDescriptionXmpPage<CDescriptionSheet>;
template class CDescriptionExifPage<CDescriptionSheet>;

// ---------------------------------------------------------------- the sheet

CDescriptionSheet::CDescriptionSheet(ImageState* state) : m_state(state), m_model(*state) {}

CDescriptionSheet::~CDescriptionSheet() = default;

// Returns -1 when the window cannot be created, else the code given to EndModal: IDOK after a
// successful save, IDCANCEL otherwise. The order is fixed: children and dialog-unit conversion
// need the window, and OnInitDialog needs the preview and tab control from BuildControls.
int CDescriptionSheet::DoModal(wxWindow* parent)
{
    if (!Create(QV::DialogOwner(parent), IDD, "Edit description", wxDefaultPosition, wxDefaultSize,
                wxDEFAULT_DIALOG_STYLE))
        return -1;
    BuildControls();
    OnInitDialog();
    return ShowModal();
}

void CDescriptionSheet::BuildControls()
{
    const wxSize size = ConvertDialogToPixels(wxSize(kWidthDialogUnits, kHeightDialogUnits));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_previewControl = new wxWindow(this, IDC_PREVIEW, wxDefaultPosition,
                                    wxSize(ConvertDialogToPixels(wxSize(kPreviewWidthDialogUnits, 0)).GetWidth(), -1),
                                    wxBORDER_NONE);
    // The system then does not erase the background before painting, which avoids flicker but
    // leaves the paint handler to cover the whole area.
    m_previewControl->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_previewControl->Bind(wxEVT_PAINT, &CDescriptionSheet::OnDrawItem, this);
    top->Add(m_previewControl, 0, wxEXPAND | wxRIGHT, RelatedGap(this));
    m_tabs = new QV::CDialogTabCtrl(this, IDC_TABS);
    top->Add(m_tabs, 1, wxEXPAND);

    // The close box and Escape press Cancel, which remembers the tab.
    auto* buttons = QV::MakeButtonRow(
        *this, {.extra = {{IDC_SAVE_PREVIOUS, L"Save and &Previous"}, {IDC_SAVE_NEXT, L"Save and &Next"}},
                .closing = {QV::kOkButton, {IDCANCEL, L"&Cancel"}}});

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, Gap(QV::Spacing::Margin));
    all->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, Gap(QV::Spacing::Margin));
    SetSizer(all);
    // Sizing and laying out now gives the preview its real client size, from which Reload makes
    // the thumbnail straight after.
    SetSize(size);
    Layout();

    // None of these four handlers calls Skip, so a button's event ends with them and the sheet
    // stays open when Save fails.
    Bind(wxEVT_BUTTON, &CDescriptionSheet::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CDescriptionSheet::OnCancel, this, IDCANCEL);
    Bind(wxEVT_BUTTON, &CDescriptionSheet::OnSaveNext, this, IDC_SAVE_NEXT);
    Bind(wxEVT_BUTTON, &CDescriptionSheet::OnSavePrevious, this, IDC_SAVE_PREVIOUS);
}

void CDescriptionSheet::OnInitDialog()
{
    QV::CentreOnOwner(*this);
    // No page exists yet, so this makes just the preview; the pages are created and set up below.
    Reload();

    wxWindow* container = &m_tabs->GetContainer();
    m_mainPage = new CDescriptionMainPage<CDescriptionSheet>(this, container);
    m_mainPage->OnInitDialog();
    m_detailsPage = new CDescriptionDetailsPage<CDescriptionSheet>(this, container);
    m_detailsPage->OnInitDialog();
    m_iptcPage = new CDescriptionIptcPage<CDescriptionSheet>(this, container);
    m_iptcPage->OnInitDialog();
    m_xmpPage = new CDescriptionXmpPage<CDescriptionSheet>(this, container);
    m_xmpPage->OnInitDialog();
    m_exifPage = new CDescriptionExifPage<CDescriptionSheet>(this, container);
    m_exifPage->OnInitDialog();

    // The index is also the tab number that OnOK and OnCancel remember, so moving a page here
    // changes what a remembered number opens. The array, kTabTitles and TabCount must change
    // together.
    wxWindow* const pages[] = {m_mainPage, m_detailsPage, m_iptcPage, m_xmpPage, m_exifPage};
    for (int i = 0; i < DescriptionSheetModel::TabCount; ++i)
        m_tabs->AddItem(pages[i], i, kTabTitles[i]);
    // The last tab belongs to the class, so a new sheet opens where the previous one was closed.
    m_tabs->SetCurSel(DescriptionSheetModel::GetLastTab());
}

void CDescriptionSheet::Reload()
{
    // The thumbnail is made for the preview's present client size, so the layout must be done
    // before this runs.
    const wxSize box = m_previewControl->GetClientSize();
    m_preview = QV::Image::CreateThumbnail(m_state->GetImage(), box.GetWidth(), box.GetHeight());
    m_previewControl->Refresh(false);
    // The null tests are for the first call from OnInitDialog, made before the pages exist. Later
    // calls refill all five, including those on hidden tabs.
    if (m_mainPage != nullptr)
        m_mainPage->Fill();
    if (m_detailsPage != nullptr)
        m_detailsPage->Fill();
    if (m_iptcPage != nullptr)
        m_iptcPage->Fill();
    if (m_xmpPage != nullptr)
        m_xmpPage->Fill();
    if (m_exifPage != nullptr)
        m_exifPage->Fill();
}

bool CDescriptionSheet::Save()
{
    // Both editable pages are stored whichever tab is showing. They must exist, so Save may run
    // only after OnInitDialog.
    m_mainPage->Store();
    m_detailsPage->Store();
    try {
        m_model.Save();
        return true;
    } catch (const std::exception& error) {
        // A field the metadata cannot take as it stands, or no memory for the
        // undo record: the user learns why, and keeps the sheet and the edits.
        QV::CMessageBox().ShowException(error);
        return false;
    }
}

void CDescriptionSheet::OnOK(wxCommandEvent&)
{
    // Remembered before saving, so the tab is kept even when the save fails and the sheet stays
    // open.
    DescriptionSheetModel::SetLastTab(m_tabs->GetCurSel());
    if (Save())
        EndModal(IDOK);
}

void CDescriptionSheet::OnCancel(wxCommandEvent&)
{
    DescriptionSheetModel::SetLastTab(m_tabs->GetCurSel());
    EndModal(IDCANCEL);
}

// The member pointer chooses the direction. When the save fails nothing moves, and the user stays
// on the image with the edits still in place.
void CDescriptionSheet::SaveAndStep(void (ImageState::*step)())
{
    if (!Save())
        return;
    // Weak references, because the step runs code outside the sheet that may destroy either
    // window; they then turn null and the restoring below is skipped. They are also null when no
    // window had the focus or the capture.
    const wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
    const wxWeakRef<wxWindow> capture(wxWindow::GetCapture());
    // The mouse is released so that the step does not run with its input tied to one window.
    if (capture)
        capture->ReleaseMouse();
    (m_state->*step)();
    // Taken back only if the window still lives and has not regained the capture meanwhile, since
    // capturing twice would need two releases.
    if (capture && !capture->HasCapture())
        capture->CaptureMouse();
    if (focus)
        focus->SetFocus();
    // The edits still hold the previous image's texts. Unless they are refilled, the next Store
    // would hand those texts to the model for the new image.
    Reload();
}

void CDescriptionSheet::OnSaveNext(wxCommandEvent&) { SaveAndStep(&ImageState::SaveAndShowNext); }

void CDescriptionSheet::OnSavePrevious(wxCommandEvent&) { SaveAndStep(&ImageState::SaveAndShowPrevious); }

// Draws from m_preview, which Reload replaces after each step, so a repaint does not make the
// thumbnail again.
void CDescriptionSheet::OnDrawItem(wxPaintEvent&) { QV::PaintCentredPreview(*m_previewControl, m_preview); }
