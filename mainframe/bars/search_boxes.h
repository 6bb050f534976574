// The boxes of the main window's bar area and their three toolbars: the
// search edit (Enter searches the open folder), the year and month boxes of
// the search by date, and the tag box (refilled with the open folder's tags
// each time it drops down; choosing a tag selects its items when
// "AutoSelectTaggedImages" is on). Each toolbar ends in a button whose menu
// holds the search or tag commands; the bands that hold the toolbars carry the
// labels. The frame answers the search filter and the tag text from here.
// UI thread only.
#pragma once

#include <string>

#include "base/search_criteria.h"
#include "platform/win_types.h"

class ApplicationSettings;
class CommandToolbar;
class FolderState;
class wxChoice;
class wxComboBox;
class wxTextCtrl;
class wxWindow;

class SearchBoxes {
public:
    static constexpr UINT kSearchEditId = 30017;
    static constexpr UINT kTagBoxId = 30019;
    static constexpr UINT kYearBoxId = 30021;
    static constexpr UINT kMonthBoxId = 30022;
    // The buttons that open the search and tag menus.
    static constexpr UINT kSearchMenuCommand = 40343;
    static constexpr UINT kTagMenuCommand = 40344;
    // The strings that label the search (and date) band and the tag band.
    static constexpr UINT kSearchLabelId = 219;
    static constexpr UINT kTagLabelId = 612;

    // Makes the three toolbars as children of `parent`.
    SearchBoxes(wxWindow* parent, FolderState& folders, const ApplicationSettings& settings);

    CommandToolbar* GetSearchToolbar() const { return m_searchToolbar; }
    CommandToolbar* GetDateToolbar() const { return m_dateToolbar; }
    CommandToolbar* GetTagToolbar() const { return m_tagToolbar; }
    wxTextCtrl* GetSearchEdit() const { return m_searchEdit; }
    wxChoice* GetYearBox() const { return m_yearBox; }
    wxChoice* GetMonthBox() const { return m_monthBox; }
    wxComboBox* GetTagBox() const { return m_tagBox; }

    // Searching by date: the date taken in the chosen year and month (any
    // month for the first entry); else the search edit's text.
    QV::SearchCriteria GetSearchFilter() const;
    // Searching by date always has a filter; else the edit must hold text.
    bool HasFilterText() const;
    // The tag box's text without its count part, trimmed.
    std::wstring GetTagText() const;

    // Enter in the search edit: a search of the open folder with the filter;
    // with nothing but blanks in the edit, the open folder re-read, so that
    // it lists its own items again.
    void RunSearch();
    // The tag box drops down: the open folder's tags with their counts,
    // "Favourite" always among them. A typed text stays.
    void RefillTagBox();
    // A tag box entry was chosen.
    void OnTagChosen(const std::wstring& text);

private:
    FolderState& m_folders;
    const ApplicationSettings& m_settings;
    CommandToolbar* m_searchToolbar = nullptr;
    CommandToolbar* m_dateToolbar = nullptr;
    CommandToolbar* m_tagToolbar = nullptr;
    wxTextCtrl* m_searchEdit = nullptr;
    wxChoice* m_yearBox = nullptr;
    wxChoice* m_monthBox = nullptr;
    wxComboBox* m_tagBox = nullptr;
};
