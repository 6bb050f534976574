#include "web/web_page.h"

#include <cstdint>

#include "base/path_helpers.h"
#include "base/referenced.h"
#include "imaging/pixel_format.h"
#include "web/gallery_client.h"
#include "web/profile_file.h"

namespace {

// Sections and keys of a set's ".ini" file.
constexpr const wchar_t* kTemplateSection = L"Template";
constexpr const wchar_t* kIndexSection = L"Index";
constexpr const wchar_t* kRequiredFilesSection = L"Required Files";

// A file name a set or style sheet gives stays inside the templates folder:
// neither absolute nor stepping up.
bool StaysInFolder(std::wstring_view name)
{
    if (name.empty() || name.front() == L'/')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find(L'/', start), name.size());
        if (name.substr(start, end - start) == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F'); }

// The colour of the style sheet's last "image-background-color: #RRGGBB"
// (blanks allowed before the '#'; digits in either case; no digit reads 0), as
// 0x00BBGGRR; false when the sheet has no such declaration.
bool FindPictureBackground(std::wstring_view sheet, COLORREF& colour)
{
    constexpr std::wstring_view kProperty = L"image-background-color:";
    bool found = false;
    for (std::size_t at = sheet.find(kProperty); at != std::wstring_view::npos; at = sheet.find(kProperty, at + 1)) {
        std::size_t i = at + kProperty.size();
        while (i < sheet.size() && sheet[i] == L' ')
            ++i;
        if (i >= sheet.size() || sheet[i] != L'#')
            continue;
        uint64_t value = 0;
        for (++i; i < sheet.size() && IsHexDigit(sheet[i]); ++i) {
            const wchar_t c = sheet[i];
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
        if (sheet.substr(i, kOpen.size()) != kOpen)
            continue;
        const std::size_t start = i + kOpen.size();
        const std::size_t end = sheet.find(L'"', start);
        if (end == std::wstring_view::npos || sheet.substr(end, kClose.size()) != kClose)
            continue;
        names.emplace_back(sheet.substr(start, end - start));
    }
    return names;
}

} // namespace

const wchar_t* const CWebPage::kDefaultEntry =
    L"<td class=\"Image\" align=center valign=center width={{PercWidth}}><span class=\"Annotation\"><A  "
    L"href=\"{{Image}}\"><IMG border=\"{{ImageBorderWidth}}\" src=\"{{ThumbFile}}\" width={{ThumbWidth}} "
    L"height={{ThumbHeight}} Alt=\"{{ThumbAlt}}\"></A><BR>{{ThumbText}}</span></td>";

CWebPage::CWebPage(const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache, std::wstring templatesFolder)
    : m_registry(registry),
      m_cache(cache),
      m_templatesFolder(std::move(templatesFolder)),
      m_templateFiles(QV::ListTemplateFiles(m_templatesFolder, L".ini")),
      m_styleSheetFiles(QV::ListTemplateFiles(m_templatesFolder, L".css"))
{
    m_set.usable = !m_templateFiles.empty() && !m_styleSheetFiles.empty();
    if (m_set.usable) {
        m_set.iniPath = m_templatesFolder + m_templateFiles.front();
        m_set.styleSheetPath = m_templatesFolder + m_styleSheetFiles.front();
    }
}

std::wstring CWebPage::ResolveTemplate(const std::wstring& name) const
{
    return !name.empty() && name.front() == L'/' ? name : m_templatesFolder + name;
}

bool CWebPage::Load(const CWebSettings& settings)
{
    QV::CAutoLock lock(m_lock);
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
    if (QV::ReadTextFile(m_set.styleSheetPath, sheet)) {
        m_set.pictureBackground = 0xFFFFFF;
        FindPictureBackground(sheet, m_set.pictureBackground);
    }

    const QV::ProfileFile profile = QV::ProfileFile::Read(m_set.iniPath);
    const std::wstring indexName = profile.GetString(kTemplateSection, L"Index", L"");
    if (indexName.empty())
        return false;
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
    for (const std::wstring& line : profile.GetSection(kRequiredFilesSection)) {
        const std::size_t equals = line.find(L'=');
        const std::wstring name = equals == std::wstring::npos ? std::wstring() : line.substr(equals + 1);
        // The gallery copies these; one outside the templates folder is not the set's to hand out.
        if (!name.empty() && StaysInFolder(name))
            m_set.requiredFiles.push_back(name);
    }

    if (m_set.overRideCols)
        m_set.settings.ImageColumns = 1;
    if (m_set.onlyOneIndexPage)
        m_set.settings.ImageRows = INT32_MAX;
    return true;
}

CWebPage::TemplateSet CWebPage::GetTemplateSet() const
{
    QV::CAutoLock lock(m_lock);
    return m_set;
}

std::vector<std::wstring> CWebPage::GetTemplateFiles() const { return m_templateFiles; }

std::vector<std::wstring> CWebPage::GetStyleSheetFiles() const { return m_styleSheetFiles; }

void CWebPage::CollectRequiredFiles(CGalleryClient& client) const
{
    std::vector<std::wstring> requiredFiles;
    {
        QV::CAutoLock lock(m_lock);
        requiredFiles = m_set.requiredFiles;
    }
    for (const std::wstring& name : requiredFiles)
        client.CopyFile(m_templatesFolder + name, 1);
    client.CopyFile(m_templatesFolder + kScriptFile, 1);
}

void CWebPage::CollectStyleSheetFiles(CGalleryClient& client) const
{
    std::wstring styleSheetPath;
    {
        QV::CAutoLock lock(m_lock);
        styleSheetPath = m_set.styleSheetPath;
    }
    if (styleSheetPath.empty())
        return;
    std::wstring sheet;
    if (QV::ReadTextFile(styleSheetPath, sheet)) {
        const std::vector<std::wstring> names = FindBackgroundImages(sheet);
        for (auto name = names.rbegin(); name != names.rend(); ++name)
            if (StaysInFolder(*name))
                client.CopyFile(m_templatesFolder + *name, 1);
    }
    client.CopyFile(styleSheetPath, 1);
}
