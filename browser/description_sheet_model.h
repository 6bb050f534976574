// What the image description sheet decides, apart from its windows: the texts
// of its two editable pages ("General" and "Details") with their dirty flags,
// the resolution in the chosen unit, and the save that turns the edits into
// one undoable change of the image state's current image. The tab shown last
// and the resolution unit live for the whole run. The sheet
// (browser/wx/description_sheet.h) keeps its edits in step with it. UI thread only.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

class CPropertyServerIPTC;
class ImageState;

// The units of the resolution list, in its order.
enum DescriptionResolutionUnit : int {
    kPixelsPerInch = 0,  // string 370
    kPixelsPerCm = 1,    // string 371
};

// The resolution as the page shows it: pixels per metre in the unit, rounded
// to the nearest.
int ResolutionInUnit(int32_t pixelsPerMetre, int unit);
// The page's text read in the unit (a decimal integer; an empty or
// non-numeric text is 0) as pixels per metre, truncated toward zero.
int32_t ResolutionFromUnit(const std::wstring& text, int unit);

// One field of the "Details" page: its control, its label and the server's
// getter and setter (the IPTC dataset is the server's).
struct DescriptionDetailsField {
    int Control;
    const wchar_t* Label;
    std::wstring (CPropertyServerIPTC::*Get)() const;
    void (CPropertyServerIPTC::*Set)(const std::wstring&);
};
constexpr std::size_t kDescriptionDetailsCount = 16;
// In the order the page fills and saves them.
extern const std::array<DescriptionDetailsField, kDescriptionDetailsCount> kDescriptionDetailsFields;
// The index of the "Date Created:" field in that table.
constexpr std::size_t kDescriptionDateCreated = 10;

class DescriptionSheetModel {
public:
    // The tabs, in their order.
    enum Tab { TabGeneral, TabDetails, TabIptc, TabXmp, TabExif, TabCount };

    struct MainPage {
        std::wstring Headline;     // 1096
        std::wstring Keywords;     // 1107
        std::wstring Description;  // 1048
        std::wstring XResolution;  // 1323
        std::wstring YResolution;  // 1294
        bool Dirty = false;
    };
    struct DetailsPage {
        std::array<std::wstring, kDescriptionDetailsCount> Texts;
        bool Dirty = false;
    };

    // The state outlives the model.
    explicit DescriptionSheetModel(ImageState& state) : m_state(state) {}

    ImageState& GetImageState() const { return m_state; }

    // From the current image; the dirty flag is cleared. A missing headline
    // is the file's name without folder and extension.
    void FillMain();
    void FillDetails();
    const MainPage& Main() const { return m_main; }
    const DetailsPage& Details() const { return m_details; }

    // A change of a text (the edit's change notification): the text is kept
    // and the page is dirty.
    void ChangeMain(std::wstring MainPage::*field, const std::wstring& text);
    void ChangeDetails(std::size_t index, const std::wstring& text);
    // The texts as the edits hold them, the dirty flag as it is.
    void TakeMain(const MainPage& texts);
    void TakeDetails(const DetailsPage& texts);

    // Reads both resolutions in the remembered unit, makes `unit` the
    // remembered one and shows them again in it; the page is dirty (the
    // edits changed).
    void SwitchUnit(int unit);
    // Puts the UTC date of `now` into "Date Created:" as YYYYMMDD; the page
    // is dirty.
    void SetDateCreatedToday(std::chrono::system_clock::time_point now);

    // Nothing unless a page is dirty; else a copy of the current image gets
    // the dirty pages' texts (and the resolution) and becomes the current
    // image as the undoable change "MetaData Change". True when it did.
    // The dirty flags stay until the pages are filled again.
    bool Save();

    // The values kept for the rest of the run.
    static int GetLastTab();
    static void SetLastTab(int tab);
    static int GetResolutionUnit();
    static void SetResolutionUnit(int unit);

private:
    ImageState& m_state;
    MainPage m_main;
    DetailsPage m_details;
};
