// A gallery's template set and style sheet, and the pages built from them. The
// object lists the sets (".ini") and style sheets (".css") of the templates
// folder, loads the pair a CWebSettings chooses, hands the files a written
// gallery needs to a CGalleryClient, and builds pages. Each preview request
// makes its own; the gallery writer keeps one. Every operation holds the
// object's lock while it reads or changes it, so one object may serve several
// threads.
#pragma once

#include <string>
#include <vector>

#include "platform/critical_section.h"
#include "platform/win_types.h"
#include "web/template_sets.h"
#include "web/web_settings.h"

class CGalleryClient;
class ImageLoaderRegistry;

namespace QV {
class ThumbnailCache;
}

class CWebPage {
public:
    // The cell of one file or sub-folder on an index page when the set names none.
    static const wchar_t* const kDefaultEntry;
    // The program's script, in the templates folder, which every gallery uses.
    static constexpr const wchar_t* kScriptFile = L"Quorvandale.js";

    // What Load found: the chosen pair and everything the pages need of it.
    struct TemplateSet {
        std::wstring iniPath;
        std::wstring styleSheetPath;
        // The page templates, and their names without folder.
        std::wstring indexTemplatePath;
        std::wstring imageTemplatePath;
        std::wstring frameHostPath;
        std::wstring indexTemplateName;
        std::wstring imageTemplateName;
        std::wstring frameHostName;
        // Further files of the templates folder every gallery of the set needs.
        std::vector<std::wstring> requiredFiles;
        // A set and a style sheet were found, and the chosen pair loaded.
        bool usable = false;
        bool hasImageTemplate = false;
        bool hasFrameHost = false;
        // The written gallery has no thumbnail files.
        bool noThumbnails = false;
        // Every thumbnail on one index page.
        bool onlyOneIndexPage = false;
        // Index pages have one column.
        bool overRideCols = false;
        // Sub-folders are left out of the gallery.
        bool cannotRecurse = false;
        std::wstring tableEntry = kDefaultEntry;
        std::wstring folderEntry = kDefaultEntry;
        // The settings the pair was loaded for, with the grid the set forces.
        CWebSettings settings;
        // The pictures' background (0x00BBGGRR): the style sheet's
        // "image-background-color", else white.
        COLORREF pictureBackground = 0xFFFFFF;
    };

    // Lists the templates folder; the object is usable when it holds at least
    // one set and one style sheet (the first of each is chosen until Load).
    // The registry and the cache (which may be null) outlive the object.
    CWebPage(const ImageLoaderRegistry& registry, QV::ThumbnailCache* cache,
             std::wstring templatesFolder = QV::GetTemplatesFolder());
    virtual ~CWebPage() = default;
    CWebPage(const CWebPage&) = delete;
    CWebPage& operator=(const CWebPage&) = delete;

    // Loads the set and the style sheet at the settings' selections. False
    // when either selection is -1 or outside its list (the object is then not
    // usable), or when the set names no index template.
    bool Load(const CWebSettings& settings);
    // A copy of what Load found.
    TemplateSet GetTemplateSet() const;
    const std::wstring& GetTemplatesFolder() const { return m_templatesFolder; }
    // The names of the listed files, in list order (a selection's position).
    std::vector<std::wstring> GetTemplateFiles() const;
    std::vector<std::wstring> GetStyleSheetFiles() const;

    // Hands the set's required files and then the program's script to the
    // client's CopyFile, each as a path in the templates folder.
    void CollectRequiredFiles(CGalleryClient& client) const;
    // Hands every picture the style sheet names in a background-image
    // declaration (the last one first), then the style sheet itself. Names that
    // would leave the templates folder are skipped.
    void CollectStyleSheetFiles(CGalleryClient& client) const;

private:
    // A template's path: an absolute name as it stands, else in the templates folder.
    std::wstring ResolveTemplate(const std::wstring& name) const;

    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
    mutable CComAutoCriticalSection m_lock;
    const std::wstring m_templatesFolder;
    const std::vector<std::wstring> m_templateFiles;
    const std::vector<std::wstring> m_styleSheetFiles;
    TemplateSet m_set;
};
