/*
 * Moves texts between the current image and the two editable pages, and converts the resolution
 * between pixels per metre and the unit shown. The fill methods read the image through an IPTC
 * server into the page structs, the change methods overwrite single texts and mark the page dirty,
 * and Save writes the dirty pages into a clone that becomes the current image. The pages hold the
 * resolution as text, so its meaning depends on the remembered unit, which lives outside the
 * model. A page has to be filled before its texts are edited or saved.
 */
#include "browser/description_sheet_model.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "base/path_helpers.h"
#include "browser/image_state.h"
#include "formats/exif_quick_reader.h"
#include "formats/jpeg/jpeg_meta_data.h"
#include "formats/property_server_iptc.h"
#include "imaging/image.h"
#include "platform/text.h"
#include "platform/win_types.h"

namespace {

// Pixels per metre in 100 inches and in 100 centimetres.
constexpr int kInchesPerMetreTimes100 = 3937;
constexpr int kCmPerMetreTimes100 = 10000;
// The longest file title shown as the headline.
constexpr std::size_t kMaxTitle = 255;

constexpr const wchar_t* kChangeDescription = L"MetaData Change";

// Both values belong to the process and not to a model, so a new model finds the tab and unit the
// one before it left.
int g_lastTab = DescriptionSheetModel::TabGeneral;
int g_resolutionUnit = kPixelsPerInch;

// Other programs show EXIF's description before IPTC's and XMP's: an EXIF
// ImageDescription the image has is given the same text, so that the file
// never holds two different descriptions. An image without one gets none.
void SetExifDescription(QV::Image& image, const std::wstring& description)
{
    const QV::MetaData exif = image.GetMetaData(QV::MetaDataExif);
    if (exif.Data.IsEmpty())
        return;
    const std::optional<std::vector<uint8_t>> changed = QV::SetExifImageDescription(
        exif.Data.Data(), exif.Data.Size(), QV::Platform::WideToAnsi(description), QV::kJpegMaxSegmentData);
    if (changed)
        image.SetMetaData(QV::MetaData(changed->size(), QV::MetaDataExif, changed->data()));
}

} // namespace

// The position in this table is also the index into DetailsPage::Texts, and
// kDescriptionDateCreated gives position 10 as a number: an entry added or moved in front of it
// means changing that constant too.
const std::array<DescriptionDetailsField, kDescriptionDetailsCount> kDescriptionDetailsFields = {{
    {1049, L"Caption Writer:", &CPropertyServerIPTC::GetCaptionWriter, &CPropertyServerIPTC::SetCaptionWriter},
    {1207, L"Special Instructions:", &CPropertyServerIPTC::GetInstructions, &CPropertyServerIPTC::SetInstructions},
    {1046, L"Byline:", &CPropertyServerIPTC::GetCreator, &CPropertyServerIPTC::SetCreator},
    {1047, L"Byline Title:", &CPropertyServerIPTC::GetAuthorsPosition, &CPropertyServerIPTC::SetAuthorsPosition},
    {1061, L"Credit:", &CPropertyServerIPTC::GetCredit, &CPropertyServerIPTC::SetCredit},
    {1206, L"Source:", &CPropertyServerIPTC::GetSource, &CPropertyServerIPTC::SetSource},
    {1059, L"Copyright:", &CPropertyServerIPTC::GetRights, &CPropertyServerIPTC::SetRights},
    {1051, L"Category:", &CPropertyServerIPTC::GetCategory, &CPropertyServerIPTC::SetCategory},
    {1211, L"Supplemental Categories: (Use ';' to separate)", &CPropertyServerIPTC::GetSupplementalCategory,
     &CPropertyServerIPTC::SetSupplementalCategory},
    {1123, L"Object Name:", &CPropertyServerIPTC::GetTitle, &CPropertyServerIPTC::SetTitle},
    {1063, L"Date Created:", &CPropertyServerIPTC::GetDateCreated, &CPropertyServerIPTC::SetDateCreated},
    {1052, L"City:", &CPropertyServerIPTC::GetCity, &CPropertyServerIPTC::SetCity},
    {1140, L"Province/State:", &CPropertyServerIPTC::GetState, &CPropertyServerIPTC::SetState},
    {1060, L"Country Name:", &CPropertyServerIPTC::GetCountry, &CPropertyServerIPTC::SetCountry},
    {1128, L"Transmission Ref:", &CPropertyServerIPTC::GetTransmissionReference,
     &CPropertyServerIPTC::SetTransmissionReference},
    {1129, L"Flickr Id:", &CPropertyServerIPTC::GetFlickrId, &CPropertyServerIPTC::SetFlickrId},
}};

int ResolutionInUnit(int32_t pixelsPerMetre, int unit)
{
    // MulDiv keeps a 64-bit product and rounds: 2835 pixels per metre give 283500 / 3937 = 72 per
    // inch, or 283500 / 10000 = 28 per centimetre. A unit other than kPixelsPerCm counts as
    // inches.
    return MulDiv(pixelsPerMetre, 100, unit == kPixelsPerCm ? kCmPerMetreTimes100 : kInchesPerMetreTimes100);
}

int32_t ResolutionFromUnit(const std::wstring& text, int unit)
{
    // As the run-time's conversion: leading blanks and a sign, then digits;
    // anything else ends the number, no digits give 0.
    // The image keeps 32 bits: an absurd typed value is held at the ends.
    const long long value = std::clamp<long long>(std::wcstoll(text.c_str(), nullptr, 10), INT32_MIN, INT32_MAX);
    // 72 per inch gives 72 * 3937 / 100 = 2834. The value is within 32 bits here, so the product
    // fits in 64; the result can still pass 32 bits, as 60000000 per inch does, and is then held
    // at the end of the range.
    const long long pixels = unit == kPixelsPerCm ? value * 100 : value * kInchesPerMetreTimes100 / 100;
    if (pixels > INT32_MAX)
        return INT32_MAX;
    if (pixels < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(pixels);
}

void DescriptionSheetModel::FillMain()
{
    const QV::Image& image = m_state.GetImage();
    const CPropertyServerIPTC server(image);
    m_main.Headline = server.GetHeadline();
    // Showing the file title does not make the page dirty, but once another edit does, Save writes
    // the title as the headline.
    if (m_main.Headline.empty()) {
        std::wstring title = m_state.GetFilePath();
        QV::GetFileTitle(title);
        m_main.Headline = title.substr(0, kMaxTitle);
    }
    m_main.Keywords = server.GetSubject();
    m_main.Description = server.GetDescription();
    // A caption another program left in EXIF alone is shown, and saved into
    // IPTC and XMP with the next save.
    if (m_main.Description.empty()) {
        const QV::MetaData exif = image.GetMetaData(QV::MetaDataExif);
        if (const std::optional<std::string> text = QV::ReadExifImageDescription(exif.Data.Data(), exif.Data.Size()))
            m_main.Description = QV::Platform::AnsiToWide(*text);
    }
    const int unit = g_resolutionUnit;
    m_main.XResolution = std::to_wstring(ResolutionInUnit(image.Properties.XPelsPerMeter, unit));
    m_main.YResolution = std::to_wstring(ResolutionInUnit(image.Properties.YPelsPerMeter, unit));
    m_main.Dirty = false;
}

void DescriptionSheetModel::FillDetails()
{
    const CPropertyServerIPTC server(m_state.GetImage());
    for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
        m_details.Texts[i] = (server.*kDescriptionDetailsFields[i].Get)();
    m_details.Dirty = false;
}

void DescriptionSheetModel::ChangeMain(std::wstring MainPage::*field, const std::wstring& text)
{
    m_main.*field = text;
    m_main.Dirty = true;
}

void DescriptionSheetModel::ChangeDetails(std::size_t index, const std::wstring& text)
{
    // An index outside the table makes at() throw before the page is marked dirty.
    m_details.Texts.at(index) = text;
    m_details.Dirty = true;
}

void DescriptionSheetModel::TakeMain(const MainPage& texts)
{
    // The assignment also copies the caller's flag, so the page's own is kept aside and put back:
    // taking over the texts must neither count as an edit nor lose one.
    const bool dirty = m_main.Dirty;
    m_main = texts;
    m_main.Dirty = dirty;
}

void DescriptionSheetModel::TakeDetails(const DetailsPage& texts)
{
    const bool dirty = m_details.Dirty;
    m_details = texts;
    m_details.Dirty = dirty;
}

void DescriptionSheetModel::SwitchUnit(int unit)
{
    // Both texts must be read before the remembered unit changes, because they stand in the old
    // one: 72 per inch is read as 2834 per metre and shown again as 28 per centimetre.
    const int32_t x = ResolutionFromUnit(m_main.XResolution, g_resolutionUnit);
    const int32_t y = ResolutionFromUnit(m_main.YResolution, g_resolutionUnit);
    g_resolutionUnit = unit;
    m_main.XResolution = std::to_wstring(ResolutionInUnit(x, unit));
    m_main.YResolution = std::to_wstring(ResolutionInUnit(y, unit));
    m_main.Dirty = true;
}

void DescriptionSheetModel::SetDateCreatedToday(std::chrono::system_clock::time_point now)
{
    // Rounding down to whole days drops the time of day. The format pads month and day to two
    // digits, so month 3 becomes 03.
    const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"%04d%02u%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    ChangeDetails(kDescriptionDateCreated, text);
}

bool DescriptionSheetModel::Save()
{
    if (!m_main.Dirty && !m_details.Dirty)
        return false;
    // The edits go into the clone, and the state receives it only at the end, so a step that
    // throws does not hand over a half-edited image.
    QV::Image copy = m_state.GetImage().Clone();
    // The server starts from the copy's own texts, so the fields of a page that is not dirty go
    // back as they were read.
    CPropertyServerIPTC server(copy);
    if (m_main.Dirty) {
        server.SetHeadline(m_main.Headline);
        server.SetSubject(m_main.Keywords);
        server.SetDescription(m_main.Description);
        copy.Properties.XPelsPerMeter = ResolutionFromUnit(m_main.XResolution, g_resolutionUnit);
        copy.Properties.YPelsPerMeter = ResolutionFromUnit(m_main.YResolution, g_resolutionUnit);
    }
    if (m_details.Dirty)
        for (std::size_t i = 0; i < kDescriptionDetailsCount; ++i)
            (server.*kDescriptionDetailsFields[i].Set)(m_details.Texts[i]);
    server.CopyToImage(copy);
    // The description belongs to the main page, so a change to the details alone leaves EXIF as it
    // is.
    if (m_main.Dirty)
        SetExifDescription(copy, m_main.Description);
    m_state.SetImage(copy, kChangeDescription);
    return true;
}

int DescriptionSheetModel::GetLastTab() { return g_lastTab; }
void DescriptionSheetModel::SetLastTab(int tab) { g_lastTab = tab; }
int DescriptionSheetModel::GetResolutionUnit() { return g_resolutionUnit; }
// Texts already on a page are not converted here and would afterwards be read in the wrong unit.
// With a filled page use SwitchUnit, or call FillMain next.
void DescriptionSheetModel::SetResolutionUnit(int unit) { g_resolutionUnit = unit; }
