/*
 * Builds the HTML pages of a picture gallery by filling {{...}} tokens in template files. Load
 * reads an ini file and a style sheet into m_set, and the page builders work on copies of it. The
 * Render methods open a folder and build one page on request, while WriteGallery walks an open
 * folder and hands thumbnails, pages and support files to a client. A CAddressPolicy decides which
 * items are listed and what the links look like, so both routes share BuildIndexPage and
 * BuildImagePage. m_lock guards m_set, the thumbnail size and the loop item; a folder's own lock
 * guards its items.
 */
#include "web/web_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/application.h"
#include "base/character_escape.h"
#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/status.h"
#include "base/text_format.h"
#include "base/xml_escape.h"
#include "folder/folder.h"
#include "folder/folder_item_loader.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "imaging/pixel_format.h"
#include "platform/file_time.h"
#include "platform/string_table.h"
#include "platform/system_time.h"
#include "platform/text.h"
#include "web/address_policy.h"
#include "web/gallery_client.h"
#include "web/gallery_picture.h"
#include "web/profile_file.h"

namespace {

// Sections and keys of a set's ".ini" file.
constexpr const wchar_t* kTemplateSection = L"Template";
constexpr const wchar_t* kIndexSection = L"Index";
constexpr const wchar_t* kRequiredFilesSection = L"Required Files";

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The colour of the style sheet's last "image-background-color: #RRGGBB"
// (blanks allowed before the '#'; digits in either case; no digit reads 0), as
// 0x00BBGGRR; false when the sheet has no such declaration.
bool FindPictureBackground(std::wstring_view sheet, COLORREF& colour)
{
    constexpr std::wstring_view kProperty = L"image-background-color:";
    bool found = false;
    // Searching on from at + 1 lets a later declaration overwrite an earlier one, so the last
    // valid one wins. A declaration without a '#' is skipped and leaves the colour found so far.
    for (std::size_t at = sheet.find(kProperty); at != std::wstring_view::npos; at = sheet.find(kProperty, at + 1)) {
        std::size_t i = at + kProperty.size();
        while (i < sheet.size() && sheet[i] == L' ')
            ++i;
        if (i >= sheet.size() || sheet[i] != L'#')
            continue;
        // The value is held in 64 bits and capped after each digit, so an overlong run of digits
        // stays at 0xFFFFFFFF instead of wrapping. "#FF8000" reads as 0xFF8000 and becomes
        // 0x000080FF once red and blue are swapped.
        uint64_t value = 0;
        for (++i; i < sheet.size() && IsHexDigit(sheet[i]); ++i) {
            const wchar_t c = sheet[i];
            // Setting bit 0x20 turns 'A'-'F' into 'a'-'f', so 'B' and 'b' both give 11. This holds
            // only because IsHexDigit has already let the character through.
            const unsigned digit = c <= L'9' ? c - L'0' : (c | 0x20) - L'a' + 10;
            value = std::min<uint64_t>(value * 16 + digit, 0xFFFFFFFFu);
        }
        colour = QV::SwapRedBlue(static_cast<uint32_t>(value));
        found = true;
    }
    return found;
}

// The names of the sheet's background-image: url("name"); declarations, in
// the sheet's order.
std::vector<std::wstring> FindBackgroundImages(std::wstring_view sheet)
{
    constexpr std::wstring_view kProperty = L"background-image:";
    constexpr std::wstring_view kOpen = L"url(\"";
    constexpr std::wstring_view kClose = L"\");";
    std::vector<std::wstring> names;
    for (std::size_t at = sheet.find(kProperty); at != std::wstring_view::npos; at = sheet.find(kProperty, at + 1)) {
        std::size_t i = at + kProperty.size();
        while (i < sheet.size() && sheet[i] == L' ')
            ++i;
        // The blanks may run to the end of the sheet. Here i is then equal to the size, for which
        // substr answers an empty view rather than throwing, and the declaration is skipped.
        if (sheet.substr(i, kOpen.size()) != kOpen)
            continue;
        const std::size_t start = i + kOpen.size();
        // The name runs to the next quote, which must be followed at once by ");". A declaration
        // with anything else after the quote, such as a blank or a second value, is left out.
        const std::size_t end = sheet.find(L'"', start);
        if (end == std::wstring_view::npos || sheet.substr(end, kClose.size()) != kClose)
            continue;
        names.emplace_back(sheet.substr(start, end - start));
    }
    return names;
}

// Texts of the string table.
constexpr UINT kCanceledStringId = 121;
constexpr UINT kPageNotFoundStringId = 333;
constexpr UINT kProcessingFolderStringId = 559;
constexpr UINT kFileFailedStringId = 531;

// The page of a set that cannot build pages.
constexpr const wchar_t* kEmptyPage = L"<HTML><BODY></BODY></HTML>";
// The grid of index pages whose settings give none (fewer than one column or row).
constexpr LONG kFallbackGrid = 4;

// Property ids of the item texts the pages show.
constexpr DWORD kFileSizeProperty = 2;
constexpr DWORD kModifiedDateProperty = 3;
constexpr DWORD kModifiedTimeProperty = 6;
constexpr DWORD kImageWidthProperty = 8;
constexpr DWORD kImageHeightProperty = 9;
constexpr DWORD kImageDepthProperty = 10;

// A text of a folder or a file as HTML that shows it as it is, never taken
// for a token by the replacements that follow.
std::wstring Html(std::wstring_view text) { return QV::PageTextEscape(text); }

// A multi-line text as HTML: line breaks become "<br>". Both quote marks stay
// entities, so the text shows as it is and may also stand in an attribute
// quoted either way.
std::wstring HtmlLines(std::wstring_view text)
{
    // Escaping has to come first, since a "<br>" put in earlier would be escaped itself. Only the
    // pair of carriage return and line feed is turned into a break; either one alone stays an
    // entity.
    std::wstring html = Html(text);
    QV::ReplaceAll(html, L"&#13;&#10;", L"<br>");
    return html;
}

// Header and footer go into the pages without Html, so markup in these settings takes effect.
std::wstring HeaderText() { return g_Application.SettingValue(&ApplicationSettings::WebHeader); }
std::wstring FooterText() { return g_Application.SettingValue(&ApplicationSettings::WebFooter); }

// What the pages show of an item, read under its folder's lock.
struct ItemTexts {
    // The raw file name, used to build addresses; it has to pass through Html before it is shown.
    std::wstring name;
    bool isFolder = false;
    bool isWebFormat = false;
    // The escaped title, else display name.
    std::wstring heading;
    // The escaped description, else the heading.
    std::wstring alternative;
    std::wstring tags;
    std::wstring description;
    std::wstring information;
    // Property texts by the ids above.
    std::vector<std::wstring> properties;
};

// Copies all the texts in one go while the folder is locked, so the page builders can use them
// afterwards without holding the lock. The texts come from the item's picture, so callers run
// LoadThumbnail first.
ItemTexts ReadItemTexts(QV::Folder& folder, const QV::FolderItem& item, const ImageLoaderRegistry& registry)
{
    QV::CAutoLock lock(folder.GetLock());
    ItemTexts texts;
    texts.name = item.GetFileName();
    texts.isFolder = item.IsFolder();
    texts.isWebFormat = item.IsWebFormat(registry);
    const std::wstring title = item.m_image->GetTitle();
    texts.heading = Html(title.empty() ? item.GetInFolderName() : title);
    const std::wstring description = item.m_image->GetDescription();
    texts.alternative = description.empty() ? texts.heading : Html(description);
    texts.tags = Html(item.m_image->GetTags());
    texts.description = HtmlLines(description);
    texts.information = Html(item.GetTypeText());
    // PropertyText finds a text by its position in this list, so the order here must stay the same
    // as in its kOrder.
    item.GetPropertyTexts({kFileSizeProperty, kModifiedDateProperty, kModifiedTimeProperty, kImageWidthProperty,
                           kImageHeightProperty, kImageDepthProperty},
                          texts.properties);
    for (std::wstring& text : texts.properties)
        text = Html(text);
    return texts;
}

// Turns a property id into its position in ItemTexts::properties; kImageWidthProperty, for one, is
// fourth in kOrder and reads element 3. An id that is not in kOrder gives position 6, and at()
// throws if the list has no such element.
std::wstring PropertyText(const ItemTexts& texts, DWORD id)
{
    constexpr DWORD kOrder[] = {kFileSizeProperty,   kModifiedDateProperty, kModifiedTimeProperty,
                                kImageWidthProperty, kImageHeightProperty,  kImageDepthProperty};
    const auto at = std::find(std::begin(kOrder), std::end(kOrder), id) - std::begin(kOrder);
    return texts.properties.at(static_cast<std::size_t>(at));
}

// Items per index page and the number of pages for n items.
struct PageGrid {
    LONG columns;
    int64_t pageSize;
    int64_t pageCount;
};

PageGrid GridOf(const CWebPage::TemplateSet& set, std::size_t itemCount)
{
    PageGrid grid;
    grid.columns = set.settings.ImageColumns >= 1 ? set.settings.ImageColumns : kFallbackGrid;
    const LONG rows = set.settings.ImageRows >= 1 ? set.settings.ImageRows : kFallbackGrid;
    // Load may set the rows to INT32_MAX, so the product needs 64 bits: 4 columns then give
    // 8589934588 items per page.
    grid.pageSize = int64_t{grid.columns} * rows;
    const auto n = static_cast<int64_t>(itemCount);
    // Rounds up, so a partly filled last page counts. With 16 items per page, 16 items give 31 /
    // 16 = 1 page and 17 give 32 / 16 = 2. No items give 15 / 16 = 0 pages.
    grid.pageCount = (n + grid.pageSize - 1) / grid.pageSize;
    return grid;
}

// A picture's pages with their own records, so that marking them does not
// touch the thumbnail they were copied from.
QV::Image CopyPages(const QV::Image& source)
{
    // The assignment carries over whatever else the image holds; its page list is then emptied and
    // rebuilt with new pages.
    QV::Image copy = source;
    copy.Pages.clear();
    for (const QV::Page& page : source.Pages) {
        QV::Page own = copy.CreatePageLike(page);
        // The smaller of the two sizes bounds the copy, so neither body is overrun should the new
        // page's size differ from the source's.
        std::memcpy(own.GetBody(), page.GetBody(), std::min(own.GetBodySize(), page.GetBodySize()));
        own->Flags = page->Flags;
        own->FrameDelay = page->FrameDelay;
        own->BackgroundColor = page->BackgroundColor;
        own->TransparentColor = page->TransparentColor;
    }
    return copy;
}

} // namespace

// The cell used for pictures and for folders when the ini file gives no TableEntry or FolderEntry.
// BuildIndexPage fills its tokens except {{ImageBorderWidth}}, which ReplaceCommonTokens fills
// once the cell is part of the page.
const wchar_t* const CWebPage::kDefaultEntry =
    L"<td class=\"Image\" align=center valign=center width={{PercWidth}}><span class=\"Annotation\"><A  "
    L"href=\"{{Image}}\"><IMG border=\"{{ImageBorderWidth}}\" src=\"{{ThumbFile}}\" width={{ThumbWidth}} "
    L"height={{ThumbHeight}} Alt=\"{{ThumbAlt}}\"></A><BR>{{ThumbText}}</span></td>";

// The file lists are read from m_templatesFolder, as the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_templatesFolder must be declared
// before both lists.
CWebPage::CWebPage(const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache, std::wstring templatesFolder)
    : m_registry(registry),
      m_cache(cache),
      m_templatesFolder(std::move(templatesFolder)),
      m_templateFiles(QV::ListTemplateFiles(m_templatesFolder, L".ini")),
      m_styleSheetFiles(QV::ListTemplateFiles(m_templatesFolder, L".css"))
{
    // Until Load is called, the first ini file and the first style sheet stand as the selection,
    // but the ini file has not been read and the template paths are not set. File names are
    // appended to the folder as they are, so the folder's path must bring its own trailing
    // separator.
    m_set.usable = !m_templateFiles.empty() && !m_styleSheetFiles.empty();
    if (m_set.usable) {
        m_set.iniPath = m_templatesFolder + m_templateFiles.front();
        m_set.styleSheetPath = m_templatesFolder + m_styleSheetFiles.front();
    }
}

std::wstring CWebPage::ResolveTemplate(const std::wstring& name) const
{
    // A name that starts with '/' is taken as a full path; any other, the empty one included, is
    // appended to the templates folder.
    return !name.empty() && name.front() == L'/' ? name : m_templatesFolder + name;
}

bool CWebPage::Load(const CWebSettings& settings)
{
    // The lock is held to the end, so GetTemplateSet answers either the set before this call or
    // the one after it, not one half filled.
    QV::CAutoLock lock(m_lock);
    // The set gets its own copy of the settings, so the changes to columns and rows at the end do
    // not reach the caller's.
    m_set.settings = settings;
    m_set.usable = true;
    m_set.requiredFiles.clear();
    const int templateIndex = settings.TemplateSelection;
    const int styleIndex = settings.StyleSheetSelection;
    // A stored selection may point past a list that has shrunk since.
    if (templateIndex < 0 || static_cast<std::size_t>(templateIndex) >= m_templateFiles.size() || styleIndex < 0 ||
        static_cast<std::size_t>(styleIndex) >= m_styleSheetFiles.size()) {
        m_set.usable = false;
        return false;
    }
    m_set.iniPath = m_templatesFolder + m_templateFiles[static_cast<std::size_t>(templateIndex)];
    m_set.styleSheetPath = m_templatesFolder + m_styleSheetFiles[static_cast<std::size_t>(styleIndex)];

    std::wstring sheet;
    // A sheet that can be read but declares no colour resets the background to white, because
    // FindPictureBackground leaves its argument alone when it finds nothing. A sheet that cannot
    // be read keeps the previous background.
    if (QV::ReadTextFile(m_set.styleSheetPath, sheet)) {
        m_set.pictureBackground = 0xFFFFFF;
        FindPictureBackground(sheet, m_set.pictureBackground);
    }

    const QV::ProfileFile profile = QV::ProfileFile::Read(m_set.iniPath);
    const std::wstring indexName = profile.GetString(kTemplateSection, L"Index", L"");
    if (indexName.empty())
        return false;
    // Takes the path by value because StripToFileName edits its argument in place; the full path
    // stays as it was.
    const auto bareName = [](std::wstring path) {
        QV::StripToFileName(path);
        return path;
    };
    m_set.indexTemplatePath = ResolveTemplate(indexName);
    m_set.indexTemplateName = bareName(m_set.indexTemplatePath);
    const std::wstring imageName = profile.GetString(kTemplateSection, L"Image", L"");
    m_set.hasImageTemplate = !imageName.empty();
    m_set.imageTemplatePath = m_set.hasImageTemplate ? ResolveTemplate(imageName) : std::wstring();
    m_set.imageTemplateName = bareName(m_set.imageTemplatePath);
    const std::wstring frameHostName = profile.GetString(kIndexSection, L"FrameHost", L"");
    m_set.hasFrameHost = !frameHostName.empty();
    m_set.frameHostPath = m_set.hasFrameHost ? ResolveTemplate(frameHostName) : std::wstring();
    m_set.frameHostName = bareName(m_set.frameHostPath);

    m_set.onlyOneIndexPage = profile.GetInt(kIndexSection, L"OnlyOneIndexPage", 0) != 0;
    m_set.noThumbnails = profile.GetInt(kIndexSection, L"NoThumbnails", 0) != 0;
    m_set.overRideCols = profile.GetInt(kIndexSection, L"OverRideCols", 0) != 0;
    m_set.cannotRecurse = profile.GetInt(kIndexSection, L"CannotRecurse", 0) != 0;
    m_set.tableEntry = profile.GetString(kIndexSection, L"TableEntry", kDefaultEntry);
    m_set.folderEntry = profile.GetString(kIndexSection, L"FolderEntry", kDefaultEntry);
    // Only the part after the first '=' counts, so "1=back.gif" asks for "back.gif". A line
    // without '=' or with nothing after it is skipped.
    for (const std::wstring& line : profile.GetSection(kRequiredFilesSection)) {
        const std::size_t equals = line.find(L'=');
        const std::wstring name = equals == std::wstring::npos ? std::wstring() : line.substr(equals + 1);
        // The gallery copies these; one outside the templates folder is not the set's to hand out.
        if (!name.empty() && QV::StaysInFolder(name))
            m_set.requiredFiles.push_back(name);
    }

    // These overrides work through the settings, which GridOf reads: one cell per row, and so many
    // rows that the items fit on one page. They come last so that they win over the columns and
    // rows the caller passed.
    if (m_set.overRideCols)
        m_set.settings.ImageColumns = 1;
    if (m_set.onlyOneIndexPage)
        m_set.settings.ImageRows = INT32_MAX;
    return true;
}

// Answers a copy, so a page can be built from one consistent set without holding m_lock while
// files are read and thumbnails loaded.
CWebPage::TemplateSet CWebPage::GetTemplateSet() const
{
    QV::CAutoLock lock(m_lock);
    return m_set;
}

// The constructor fills both lists and no method here changes them, so they are read without
// m_lock. Load's selections are indexes into these lists, in this order.
std::vector<std::wstring> CWebPage::GetTemplateFiles() const { return m_templateFiles; }

std::vector<std::wstring> CWebPage::GetStyleSheetFiles() const { return m_styleSheetFiles; }

namespace {

// Hands each file to the client; answers those it could not copy.
std::vector<CWebPage::FailedCopy> CopyEach(CGalleryClient& client, const std::vector<std::wstring>& sources)
{
    std::vector<CWebPage::FailedCopy> failed;
    // A failed copy is noted and the loop goes on, so one missing file does not keep the rest from
    // the gallery.
    for (const std::wstring& source : sources)
        if (std::wstring failure; !client.CopyFile(source, 1, failure))
            failed.push_back({source, std::move(failure)});
    return failed;
}

} // namespace

// Gathers the paths under the lock and copies after releasing it, so the client is not called with
// m_lock held. The script file is added even when the set lists no files, since {{Scripts}} may
// link it.
std::vector<CWebPage::FailedCopy> CWebPage::CollectRequiredFiles(CGalleryClient& client) const
{
    std::vector<std::wstring> sources;
    {
        QV::CAutoLock lock(m_lock);
        for (const std::wstring& name : m_set.requiredFiles)
            sources.push_back(m_templatesFolder + name);
    }
    sources.push_back(m_templatesFolder + kScriptFile);
    return CopyEach(client, sources);
}

std::vector<CWebPage::FailedCopy> CWebPage::CollectStyleSheetFiles(CGalleryClient& client) const
{
    std::wstring styleSheetPath;
    {
        QV::CAutoLock lock(m_lock);
        styleSheetPath = m_set.styleSheetPath;
    }
    // No style sheet has been chosen, which is the case when the templates folder held none at
    // construction and no Load has succeeded.
    if (styleSheetPath.empty())
        return {};
    std::vector<std::wstring> sources;
    std::wstring sheet;
    if (QV::ReadTextFile(styleSheetPath, sheet)) {
        const std::vector<std::wstring> names = FindBackgroundImages(sheet);
        // The pictures are handed over in reverse order of the sheet, and the sheet itself comes
        // last. Names that lead out of the templates folder are passed over.
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            if (QV::StaysInFolder(*name))
                sources.push_back(m_templatesFolder + *name);
    }
    // The sheet is sent even when it could not be read above; if copying fails too, it shows up
    // among the failed files.
    sources.push_back(styleSheetPath);
    return CopyEach(client, sources);
}

// Applies to thumbnails loaded from now on. A size with a width or height of zero or less makes
// LoadThumbnail use the default size.
void CWebPage::SetThumbnailSize(SIZE size)
{
    QV::CAutoLock lock(m_lock);
    m_thumbnailSize = size;
}

// The loop's item for the client's thumbnail request, forgotten when the
// request is done (also by an exception).
class CWebPage::LoopItemScope {
public:
    // There is a single slot, which the constructor overwrites and the destructor empties, so two
    // scopes on the same page object must not overlap.
    LoopItemScope(CWebPage& page, LoopItem item) : m_page(page)
    {
        QV::CAutoLock lock(m_page.m_lock);
        m_page.m_loopItem = std::move(item);
    }
    ~LoopItemScope()
    {
        // Emptying the slot sends later MakeThumbnail calls back to opening the folder themselves.
        QV::CAutoLock lock(m_page.m_lock);
        m_page.m_loopItem = LoopItem();
    }
    LoopItemScope(const LoopItemScope&) = delete;
    LoopItemScope& operator=(const LoopItemScope&) = delete;

private:
    CWebPage& m_page;
};

// Each call makes a new folder object, so the items of one request are not shared with another.
// Answers null when the path cannot be opened, which callers must check.
QV::RefPtr<QV::Folder> CWebPage::OpenFolder(const std::wstring& folderPath)
{
    QV::RefPtr<QV::Folder> folder(new QV::RefObj<QV::Folder>());
    return folder->OpenPath(folderPath) ? folder : nullptr;
}

// Loads an item's thumbnail in three steps: BeginLoad prepares the job under the folder's lock,
// Load does the work without it, and ItemLoaded gives the result back to the folder. Answers false
// when BeginLoad declines; the item then stays as it is.
bool CWebPage::LoadThumbnail(QV::Folder& folder, const QV::RefPtr<QV::FolderItem>& item, CLoadAny& loader) const
{
    SIZE size;
    {
        // The size is copied in a block of its own so that m_lock is released before the folder's
        // lock is taken. The two are not held together here, which leaves no lock order to keep.
        QV::CAutoLock lock(m_lock);
        size = m_thumbnailSize;
    }
    if (size.cx <= 0 || size.cy <= 0)
        size = QV::DefaultThumbnailSize();
    const std::unique_ptr<QV::FolderItemLoader> job = m_cache != nullptr
                                                          ? std::make_unique<QV::FolderItemLoader>(*m_cache, size)
                                                          : std::make_unique<QV::FolderItemLoader>(size);
    {
        QV::CAutoLock lock(folder.GetLock());
        if (!item->BeginLoad(*job))
            return false;
    }
    // The folder is not locked during the load, so others can use its items meanwhile. The pages
    // are composed before ItemLoaded, so the folder receives the finished result.
    job->Load(&loader, g_EmptySearchCriteria, false);
    QV::ComposeLoadedPages(*job);
    folder.ItemLoaded(*job, item);
    return true;
}

// Fills the tokens that index, image and template pages share. The builders call it last, because
// it also fills shared tokens inside the text they have inserted, such as cells and headers.
// fromIndex tells the policy whether the links stand on an index page or an image page.
void CWebPage::ReplaceCommonTokens(const Items& items, std::wstring& text, CAddressPolicy& policy,
                                   const std::wstring& folderPath, bool fromIndex)
{
    const TemplateSet set = GetTemplateSet();
    // Footer and header go first because they may hold tokens themselves: a {{Date}} in the footer
    // is filled further down.
    QV::ReplaceAll(text, L"{{Footer}}", FooterText());
    QV::ReplaceAll(text, L"{{MainHeader}}", HeaderText());
    QV::ReplaceAll(text, L"{{Home}}", Html(policy.HomeLink()));
    QV::ReplaceAll(text, L"{{Template}}", Html(policy.IndexPage(folderPath, 0, fromIndex)));
    QV::ReplaceAll(text, L"{{ImageTemplate}}", Html(set.imageTemplateName));
    QV::ReplaceAll(text, L"{{FrameHost}}", Html(set.frameHostName));
    std::wstring styleSheet = set.styleSheetPath;
    QV::StripToFileName(styleSheet);
    QV::ReplaceAll(text, L"{{StyleSheet}}", Html(policy.AuxiliaryFile(styleSheet, fromIndex)));
    QV::ReplaceAll(text, L"{{Scripts}}", Html(policy.AuxiliaryFile(kScriptFile, fromIndex)));
    QV::ReplaceAll(text, L"{{ImageBorderWidth}}", std::to_wstring(set.settings.ImageBorderWidth));
    QV::ReplaceAll(text, L"{{Delay}}", std::to_wstring(set.settings.Delay));
    FILETIME now{};
    QV::Platform::FileTimeToLocalFileTime(QV::Platform::GetSystemTimeAsFileTime(), now);
    QV::ReplaceAll(text, L"{{Date}}",
                   QV::FormatDate(now, QV::kLanguageId, g_Application.SettingValue(&ApplicationSettings::ShortDates)));
    QV::ReplaceAll(text, L"{{Time}}", QV::FormatTime(now, QV::kLanguageId));
    // This token is spelled with a blank and has a fixed value; {{ThumbWidth}} in the cells is a
    // different one, filled by BuildIndexPage.
    QV::ReplaceAll(text, L"{{Thumb Width}}", L"150");
    // Required files are found by their bare names, not by tokens: with "back.gif" in the list,
    // src="back.gif" in a template becomes src with the policy's address. The replacement covers
    // the whole text, so a short or common name would also match elsewhere.
    for (const std::wstring& name : set.requiredFiles)
        QV::ReplaceAll(text, name, Html(policy.AuxiliaryFile(name, fromIndex)));
    // For an empty gallery there is no first picture to link, and {{First}} is left in the text.
    if (!items.empty()) {
        // Without an image template there are no image pages: the picture itself.
        const std::wstring first = items.front()->GetFileName();
        QV::ReplaceAll(text, L"{{First}}",
                       Html(set.hasImageTemplate ? policy.ImagePage(folderPath, first, fromIndex)
                                                 : policy.File(folderPath, first, fromIndex)));
    }
    // Comes after all replacements, so the policy works on the page with its tokens filled.
    policy.DecoratePage(text);
}

// Builds the index page with the zero-based number page. A negative number asks for the frame
// host; if the set has none or it cannot be read, page 0 is built instead. Answers false only when
// the index template cannot be read.
bool CWebPage::BuildIndexPage(QV::Folder& folder, const Items& items, CAddressPolicy& policy, int page,
                              std::wstring& text)
{
    const TemplateSet set = GetTemplateSet();
    const std::wstring folderPath = folder.GetPath();
    CLoadAny loader(m_registry);
    if (!set.usable)
        text = kEmptyPage;
    if (page < 0) {
        std::wstring frameHost;
        if (set.hasFrameHost && QV::ReadTextFile(set.frameHostPath, frameHost)) {
            text = std::move(frameHost);
            QV::ReplaceAll(text, L"{{Header}}", HeaderText());
            ReplaceCommonTokens(items, text, policy, folderPath, true);
            return true;
        }
        page = 0;
    }

    const PageGrid grid = GridOf(set, items.size());
    // Whole-number division: 4 columns give "25%" and 3 give "33%".
    const std::wstring cellWidth = QV::Format(L"%d%%", 100 / grid.columns);
    std::wstring body = L"<TABLE width=100% height=100% border=0 cellspacing=0 cellpadding=4 class=Payload>\n";
    const auto count = static_cast<int64_t>(items.size());
    // A page number from an address may lie far past the last page.
    const int64_t first = page < grid.pageCount ? page * grid.pageSize : count;
    // The last page is cut to the items there are: with 20 items and 16 per page, page 1 runs from
    // 16 up to 20. For a page past the end, first and end both equal count and the table stays
    // empty.
    const int64_t end = std::min(first + grid.pageSize, count);
    bool rowOpen = false;
    for (int64_t i = first; i < end; ++i) {
        const QV::RefPtr<QV::FolderItem>& item = items[static_cast<std::size_t>(i)];
        // Has to precede ReadItemTexts and ThumbnailSize, which read what the load leaves in the
        // item. If nothing was loaded, the cell is built from the item as it stands.
        LoadThumbnail(folder, item, loader);
        // A page starts at a multiple of the columns, so its first cell opens a row. With 4
        // columns, items 0 and 4 open rows and items 3 and 7 close them.
        if (i % grid.columns == 0) {
            body += L"<TR>\n";
            rowOpen = true;
        }
        const ItemTexts texts = ReadItemTexts(folder, *item, m_registry);
        std::wstring cell = texts.isFolder ? set.folderEntry : set.tableEntry;
        std::wstring lines;
        {
            QV::CAutoLock lock(folder.GetLock());
            item->GetPropertyLines(set.settings.Annotations, lines);
        }
        QV::ReplaceAll(cell, L"{{ThumbText}}", HtmlLines(lines));
        std::wstring link;
        // A folder leads to its own page and a web picture to its image page. Other files, and all
        // files of a set without an image template, are linked directly.
        if (texts.isFolder)
            link = policy.FolderPage(folderPath, texts.name, true);
        else if (texts.isWebFormat && set.hasImageTemplate)
            link = policy.ImagePage(folderPath, texts.name, true);
        else
            link = policy.File(folderPath, texts.name, true);
        QV::ReplaceAll(cell, L"{{Image}}", Html(link));
        QV::ReplaceAll(cell, L"{{ThumbFile}}", Html(policy.Thumbnail(folderPath, texts.name, set.pictureBackground, true)));
        const SIZE size = policy.ThumbnailSize(*item, loader);
        QV::ReplaceAll(cell, L"{{ThumbWidth}}", std::to_wstring(size.cx));
        QV::ReplaceAll(cell, L"{{ThumbHeight}}", std::to_wstring(size.cy));
        QV::ReplaceAll(cell, L"{{PercWidth}}", cellWidth);
        QV::ReplaceAll(cell, L"{{ThumbAlt}}", texts.alternative);
        QV::ReplaceAll(cell, L"{{ThumbTitle}}", Html(texts.name));
        QV::ReplaceAll(cell, L"{{ImageWidth}}", PropertyText(texts, kImageWidthProperty));
        QV::ReplaceAll(cell, L"{{ImageHeight}}", PropertyText(texts, kImageHeightProperty));
        QV::ReplaceAll(cell, L"{{ImageDepth}}", PropertyText(texts, kImageDepthProperty));
        body += cell + L"\n";
        if (i % grid.columns == grid.columns - 1) {
            body += L"</TR>";
            rowOpen = false;
        }
    }
    // Closes a last row that is not full: with 6 items in 4 columns, the row opened at item 4
    // never reaches its fourth cell.
    if (rowOpen)
        body += L"</TR>";
    body += L"</TABLE>\n";

    if (!QV::ReadTextFile(set.indexTemplatePath, text))
        return false;

    std::wstring navigation;
    // The address is escaped here, but the label goes in as it is, so callers pass finished HTML
    // such as "[&lt;&lt; Prev]".
    const auto link = [&](const std::wstring& address, const std::wstring& label) {
        return L"<a href=\"" + Html(address) + L"\" target=\"_self\">" + label + L"</a>";
    };
    const auto indexPage = [&](int64_t number) { return policy.IndexPage(folderPath, static_cast<int>(number), true); };
    std::wstring back;
    // {{Back}} goes round from the first page to the last, and {{Next}} below from the last to the
    // first. The [Prev] and [Next] links in the navigation are left out at those ends.
    if (page >= 1) {
        back = indexPage(page - 1);
        navigation += link(back, L"[&lt;&lt; Prev]") + L"&nbsp;\n";
    } else {
        back = indexPage(grid.pageCount - 1);
    }
    QV::ReplaceAll(text, L"{{Back}}", Html(back));
    // Addresses count pages from 0 and labels from 1, so the link to page 2 reads "3". The current
    // page is shown in bold without a link.
    for (int64_t k = 0; k < grid.pageCount; ++k) {
        if (k == page)
            navigation += L"<b>" + std::to_wstring(k + 1) + L"</b>&nbsp;";
        else
            navigation += link(indexPage(k), std::to_wstring(k + 1)) + L"\n";
    }
    std::wstring next;
    if (page < grid.pageCount - 1) {
        next = indexPage(page + 1);
        navigation += link(next, L"[Next &gt;&gt;]") + L"\n";
    } else {
        next = indexPage(0);
    }
    QV::ReplaceAll(text, L"{{Next}}", Html(next));

    const std::wstring header = HeaderText();
    QV::ReplaceAll(text, L"{{Header}}", header);
    // The cells enter the page before ReplaceCommonTokens runs, which is how the tokens they still
    // hold get filled.
    QV::ReplaceAll(text, L"{{Body}}", body);
    // A single page needs no navigation, so the token becomes empty; {{Back}} and {{Next}} were
    // filled all the same.
    QV::ReplaceAll(text, L"{{Navigation}}", grid.pageCount >= 2 ? navigation : std::wstring());
    QV::ReplaceAll(text, L"{{Context}}", set.settings.BreadCrumbs ? policy.BreadCrumbs(folderPath, true) : std::wstring());
    QV::ReplaceAll(text, L"{{KeyWords}}", header);
    QV::ReplaceAll(text, L"{{Description}}", header);
    ReplaceCommonTokens(items, text, policy, folderPath, true);
    return true;
}

// Builds the page of one picture, found in items by its name without regard to case. page is the
// number of the index page that {{Up}} leads back to. Answers false for an empty gallery, with a
// message in text, and for an unknown name, with text cleared.
bool CWebPage::BuildImagePage(QV::Folder& folder, const Items& items, CAddressPolicy& policy,
                              const std::wstring& fileName, int page, std::wstring& text)
{
    const TemplateSet set = GetTemplateSet();
    const std::wstring folderPath = folder.GetPath();
    if (items.empty()) {
        text = QV::Format(QV::Platform::LoadString(kPageNotFoundStringId), Html(folderPath));
        return false;
    }
    if (!set.usable)
        text = kEmptyPage;
    // Read into a string of its own so that a failed read leaves text as it was.
    std::wstring imageTemplate;
    if (QV::ReadTextFile(set.imageTemplatePath, imageTemplate))
        text = std::move(imageTemplate);

    // The list's size stands for "not found". The search stops at the first match, as the loop
    // runs only while index still has that value.
    std::size_t index = items.size();
    {
        QV::CAutoLock lock(folder.GetLock());
        const std::wstring wanted = QV::Platform::FoldCase(fileName);
        for (std::size_t i = 0; i < items.size() && index == items.size(); ++i)
            if (QV::Platform::FoldCase(items[i]->GetFileName()) == wanted)
                index = i;
    }
    if (index == items.size()) {
        // A name the gallery does not list gets nothing, not a page of empty tokens.
        text.clear();
        return false;
    }
    CLoadAny loader(m_registry);
    // The page shows the picture's texts, which its thumbnail carries.
    LoadThumbnail(folder, items[index], loader);
    const ItemTexts texts = ReadItemTexts(folder, *items[index], m_registry);

    QV::ReplaceAll(text, L"{{Header}}", texts.heading);
    QV::ReplaceAll(text, L"{{KeyWords}}", texts.tags);
    QV::ReplaceAll(text, L"{{Information}}", texts.information);
    QV::ReplaceAll(text, L"{{Description}}", texts.description);
    QV::ReplaceAll(text, L"{{Size}}", PropertyText(texts, kFileSizeProperty));
    QV::ReplaceAll(text, L"{{ModifiedDate}}", PropertyText(texts, kModifiedDateProperty));
    QV::ReplaceAll(text, L"{{ModifiedTime}}", PropertyText(texts, kModifiedTimeProperty));
    QV::ReplaceAll(text, L"{{ImageWidth}}", PropertyText(texts, kImageWidthProperty));
    QV::ReplaceAll(text, L"{{ImageHeight}}", PropertyText(texts, kImageHeightProperty));
    QV::ReplaceAll(text, L"{{ImageDepth}}", PropertyText(texts, kImageDepthProperty));
    QV::ReplaceAll(text, L"{{ThumbAlt}}", texts.alternative);
    QV::ReplaceAll(text, L"{{Context}}",
                   set.settings.BreadCrumbs ? policy.BreadCrumbs(folderPath, false) + L"&nbsp;&gt;&nbsp;" + Html(texts.name)
                                            : std::wstring());

    // A web picture is shown from its own file when the set has image pages; everything else is
    // shown by its thumbnail, which MakeThumbnail can draw for items that are not images.
    const std::wstring address = texts.isWebFormat && set.hasImageTemplate
                                     ? policy.File(folderPath, texts.name, false)
                                     : policy.Thumbnail(folderPath, texts.name, set.pictureBackground, false);
    std::wstring title = address;
    QV::GetFileTitle(title);
    QV::ReplaceAll(text, L"{{Image}}", L"<img border=0 src=\"" + Html(address) + L"\">");
    QV::ReplaceAll(text, L"{{ImageFile}}", Html(address));
    QV::ReplaceAll(text, L"{{ImageAlt}}", texts.alternative);
    QV::ReplaceAll(text, L"{{ImageTitle}}", Html(title));

    // The neighbours among the web pictures, the list seen as a ring.
    std::wstring previous = texts.name;
    std::wstring next = texts.name;
    {
        QV::CAutoLock lock(folder.GetLock());
        const std::size_t n = items.size();
        // Walks forward from the picture and wraps at the end: with 5 items and index 4, step 1
        // looks at item 0. Without another web picture, next stays the picture itself.
        for (std::size_t step = 1; step < n; ++step)
            if (const auto& item = items[(index + step) % n]; item->IsWebFormat(m_registry)) {
                next = item->GetFileName();
                break;
            }
        // Adding n before subtracting keeps the unsigned index from going below zero: with 5 items
        // and index 0, step 1 gives (0 + 5 - 1) % 5 = 4.
        for (std::size_t step = 1; step < n; ++step)
            if (const auto& item = items[(index + n - step) % n]; item->IsWebFormat(m_registry)) {
                previous = item->GetFileName();
                break;
            }
    }
    // Makes a complete IMG element, so {{BackThumbnail}} and {{NextThumbnail}} stand for a whole
    // element and not just an address.
    const auto neighbour = [&](const std::wstring& name, const wchar_t* alternative) {
        return QV::Format(L"<IMG border=%d src=\"%s\" ALT=\"%s\">", set.settings.ImageBorderWidth,
                          Html(policy.Thumbnail(folderPath, name, set.pictureBackground, false)), alternative);
    };
    QV::ReplaceAll(text, L"{{Back}}", Html(policy.ImagePage(folderPath, previous, false)));
    QV::ReplaceAll(text, L"{{BackThumbnail}}", neighbour(previous, L"Back"));
    QV::ReplaceAll(text, L"{{Next}}", Html(policy.ImagePage(folderPath, next, false)));
    QV::ReplaceAll(text, L"{{NextThumbnail}}", neighbour(next, L"Next"));
    QV::ReplaceAll(text, L"{{Up}}", Html(policy.IndexPage(folderPath, page, false)));
    ReplaceCommonTokens(items, text, policy, folderPath, false);
    return true;
}

// Serves one index page by opening the folder and listing its items anew. When the folder cannot
// be opened, text receives a short message page and the answer is false, so text can be shown in
// either case.
bool CWebPage::RenderIndexPage(CAddressPolicy& policy, const std::wstring& folderPath, int page, std::wstring& text)
{
    const QV::RefPtr<QV::Folder> folder = OpenFolder(folderPath);
    if (folder == nullptr) {
        text = L"<HTML><BODY>Page " + Html(folderPath) + L" not found.</BODY></HTML>";
        return false;
    }
    const Items items = policy.Items(*folder, GetTemplateSet().cannotRecurse);
    return BuildIndexPage(*folder, items, policy, page, text);
}

bool CWebPage::RenderImagePage(CAddressPolicy& policy, const std::wstring& folderPath, const std::wstring& fileName,
                               int page, std::wstring& text)
{
    const QV::RefPtr<QV::Folder> folder = OpenFolder(folderPath);
    if (folder == nullptr) {
        text = L"<HTML><BODY>Page " + Html(folderPath) + L" not found.</BODY></HTML>";
        return false;
    }
    const Items items = policy.Items(*folder, GetTemplateSet().cannotRecurse);
    return BuildImagePage(*folder, items, policy, fileName, page, text);
}

// text is both input and output: the caller brings the template and gets it back with the shared
// tokens filled. If the folder cannot be opened, text is left unchanged.
bool CWebPage::RenderTemplatePage(std::wstring& text, const std::wstring& folderPath, CAddressPolicy& policy)
{
    const QV::RefPtr<QV::Folder> folder = OpenFolder(folderPath);
    if (folder == nullptr)
        return false;
    const Items items = policy.Items(*folder, GetTemplateSet().cannotRecurse);
    ReplaceCommonTokens(items, text, policy, folderPath, true);
    return true;
}

// Delivers a thumbnail as a picture of its own with the given background. During WriteGallery it
// takes the item the loop has just loaded; otherwise it opens the folder, finds the item and loads
// it. Answers false if the folder cannot be opened or the item is not listed.
bool CWebPage::MakeThumbnail(CLoadAny& loader, CAddressPolicy& policy, const std::wstring& folderPath,
                             const std::wstring& fileName, QV::Image& picture, COLORREF background)
{
    QV::RefPtr<QV::Folder> folder;
    QV::RefPtr<QV::FolderItem> item;
    {
        QV::CAutoLock lock(m_lock);
        // Path and name must both match exactly. The slot's item is null when the loop could not
        // load it, and the request then takes the longer way below.
        if (m_loopItem.item != nullptr && m_loopItem.folderPath == folderPath && m_loopItem.name == fileName) {
            folder = m_loopItem.folder;
            item = m_loopItem.item;
        }
    }
    if (item == nullptr) {
        folder = OpenFolder(folderPath);
        if (folder == nullptr)
            return false;
        // Only what the gallery shows is served, whatever else the folder holds.
        const Items items = policy.Items(*folder, GetTemplateSet().cannotRecurse);
        {
            QV::CAutoLock lock(folder->GetLock());
            for (const QV::RefPtr<QV::FolderItem>& listed : items)
                if (listed->GetFileName() == fileName) {
                    item = listed;
                    break;
                }
        }
        if (item == nullptr)
            return false;
        LoadThumbnail(*folder, item, loader);
    }
    {
        QV::CAutoLock lock(folder->GetLock());
        // The copy lets the loop below mark the pages without changing the folder's thumbnail,
        // which others may be using. An item that is not an image gets a drawn picture instead.
        picture = item->IsImage() ? CopyPages(*item->m_image) : QV::DrawGalleryPicture(*item, background);
    }
    for (QV::Page& page : picture.Pages) {
        page->BackgroundColor = background;
        page->Flags |= QV::PageFlagBackgroundColor;
    }
    return true;
}

// Writes the gallery of one folder: the frame host, then for each index page its items followed by
// the page itself, and the support files at the end. Answers false when cancelled or when an index
// page cannot be built; what was written until then stays with the client.
bool CWebPage::WriteGallery(QV::Folder& folder, CGalleryClient& client, CAddressPolicy& policy, QV::IStatus& status)
{
    const TemplateSet set = GetTemplateSet();
    const std::wstring folderPath = folder.GetPath();
    status.SetMessageText(QV::Format(QV::Platform::LoadString(kProcessingFolderStringId), folderPath));
    CLoadAny loader(m_registry);
    // One item list serves the whole run, so the page ranges here and those in BuildIndexPage
    // agree.
    const Items items = policy.Items(folder, set.cannotRecurse);
    const PageGrid grid = GridOf(set, items.size());
    const auto count = static_cast<int64_t>(items.size());

    client.BeginFolder(set.hasFrameHost);
    if (set.hasFrameHost) {
        std::wstring frameHost;
        // Page -1 asks BuildIndexPage for the frame host.
        BuildIndexPage(folder, items, policy, -1, frameHost);
        client.WriteFrameHost(folderPath, frameHost, status);
    }
    for (int64_t page = 0; page < grid.pageCount; ++page) {
        const int64_t end = std::min((page + 1) * grid.pageSize, count);
        for (int64_t i = page * grid.pageSize; i < end; ++i) {
            const QV::RefPtr<QV::FolderItem>& item = items[static_cast<std::size_t>(i)];
            status.ItemProgress(static_cast<int>(i), static_cast<int>(count));
            const bool loadedAtPageSize = LoadThumbnail(folder, item, loader);
            std::wstring name;
            bool isFolder = false;
            {
                QV::CAutoLock lock(folder.GetLock());
                name = item->GetFileName();
                isFolder = item->IsFolder();
            }
            status.AddItem(name);
            if (!set.noThumbnails) {
                // The client's request for this thumbnail comes back through MakeThumbnail, which
                // finds the item here and need not load it again. If the load failed, a null item
                // is passed and MakeThumbnail does its own.
                const LoopItemScope loopItem(*this, {folderPath, name, &folder, loadedAtPageSize ? item.get() : nullptr});
                client.WriteThumbnail(loader, folderPath, name, set.pictureBackground, status);
            }
            // With an image template, folders get an image page too, and isFolder lets the client
            // tell them apart. Without one, the picture file is copied and folders are passed
            // over.
            if (set.hasImageTemplate) {
                std::wstring imagePage;
                BuildImagePage(folder, items, policy, name, static_cast<int>(page), imagePage);
                client.WriteImagePage(folderPath, name, isFolder, imagePage, status);
            } else if (!isFolder) {
                client.CopyPicture(folderPath, name, status);
            }
            // The loop item's scope has ended by now, so the single slot is free again while the
            // client deals with the subfolder.
            if (isFolder)
                client.EnterFolder(folderPath, name, status);
            // Checked after an item is complete, so cancelling does not cut one short. The current
            // index page and the support files are then not written.
            if (status.IsCancelled()) {
                status.SetItemError(QV::Platform::LoadString(kCanceledStringId));
                return false;
            }
        }
        std::wstring indexPage;
        if (!BuildIndexPage(folder, items, policy, static_cast<int>(page), indexPage))
            return false;
        client.WriteIndexPage(folderPath, static_cast<int>(page), indexPage, status);
    }
    // The pages link these: one that cannot be written fails a row of its own.
    std::vector<FailedCopy> failed = CollectRequiredFiles(client);
    // Runs even for a folder without items, as the support files do not depend on the number of
    // pages.
    const std::vector<FailedCopy> failedSheetFiles = CollectStyleSheetFiles(client);
    failed.insert(failed.end(), failedSheetFiles.begin(), failedSheetFiles.end());
    for (const FailedCopy& copy : failed) {
        std::wstring name = copy.source;
        QV::StripToFileName(name);
        status.AddItem(name);
        // AddItem has just started a row for this file, and the error belongs to that row. The
        // client's own reason is preferred, with a general text when it gave none.
        status.SetItemError(!copy.failure.empty() ? copy.failure : QV::Platform::LoadString(kFileFailedStringId));
    }
    return true;
}
