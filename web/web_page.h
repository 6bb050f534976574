// A gallery's template set and style sheet, and the pages built from them. The
// object lists the sets (".ini") and style sheets (".css") of the templates
// folder, loads the pair a CWebSettings chooses, and builds pages by replacing
// the tokens in double braces ("{{Body}}") of the set's templates, every
// address from an address policy, so the same pages serve the preview and the
// written gallery. Every name and text of a folder reaches a page escaped, so
// it stays text. WriteGallery walks a folder for the gallery writer, handing
// it each page, thumbnail and file through a CGalleryClient. Each preview
// request makes its own object; the gallery writer keeps one. Every operation
// holds the object's lock while it reads or changes it and works on copies
// afterwards, so one object may serve several threads.
#pragma once

#include <string>
#include <vector>

#include "base/referenced.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"
#include "web/template_sets.h"
#include "web/web_settings.h"

class CAddressPolicy;
class CGalleryClient;
class CLoadAny;
class ImageLoaderRegistry;

namespace QV {
class Folder;
class FolderItem;
class Image;
class IStatus;
class ThumbnailCache;
} // namespace QV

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

    // A file the client could not copy: its path, and why (empty when the
    // client gave no reason).
    struct FailedCopy {
        std::wstring source;
        std::wstring failure;
    };
    // Hands the set's required files and then the program's script to the
    // client's CopyFile, each as a path in the templates folder; answers the
    // files the client could not copy.
    std::vector<FailedCopy> CollectRequiredFiles(CGalleryClient& client) const;
    // Hands every picture the style sheet names in a background-image
    // declaration (the last one first), then the style sheet itself. Names that
    // would leave the templates folder are skipped. Answers the files the
    // client could not copy.
    std::vector<FailedCopy> CollectStyleSheetFiles(CGalleryClient& client) const;

    using Items = std::vector<QV::RefPtr<QV::FolderItem>>;

    // The largest size of the thumbnails loaded for the pages; until it is set,
    // the size of the thumbnail cache (the settings' thumbnail size).
    void SetThumbnailSize(SIZE size);

    // Opens the folder and builds an index page (BuildIndexPage) of the items
    // the policy shows. A folder that cannot be opened gives the page
    // "<HTML><BODY>Page <folder> not found.</BODY></HTML>" and false.
    bool RenderIndexPage(CAddressPolicy& policy, const std::wstring& folderPath, int page, std::wstring& text);
    // The same for the image page of a file (BuildImagePage).
    bool RenderImagePage(CAddressPolicy& policy, const std::wstring& folderPath, const std::wstring& fileName,
                         int page, std::wstring& text);
    // Replaces the common tokens of a template page of the folder (as from an
    // index page); false when the folder cannot be opened.
    bool RenderTemplatePage(std::wstring& text, const std::wstring& folderPath, CAddressPolicy& policy);
    // The picture that a gallery shows of the file: a copy of its thumbnail,
    // or for a folder or a file without one its drawn picture
    // (web/gallery_picture.h); every page carries the background colour. False
    // when the folder cannot be opened or the policy lists no such item there.
    bool MakeThumbnail(CLoadAny& loader, CAddressPolicy& policy, const std::wstring& folderPath,
                       const std::wstring& fileName, QV::Image& picture, COLORREF background);
    // Writes one folder of a gallery through the client: its frame host page
    // (when the set has one), then for each index page the thumbnails, image
    // pages (a set without an image template has none: its pages link the
    // pictures, which the client copies) and sub-folders of its items and the
    // page itself, then the files every gallery of the set needs, each that
    // cannot be written a failed row of its own with the client's reason. Each picture is decoded once:
    // when the client asks MakeThumbnail for the item the loop is on, it gets
    // a copy of the thumbnail the loop loaded. Progress and cancel go through
    // the status; a cancel ("Canceled!") or an index page that cannot be
    // built ends the folder with false, and a cancel inside a sub-folder ends
    // every folder around it.
    bool WriteGallery(QV::Folder& folder, CGalleryClient& client, CAddressPolicy& policy, QV::IStatus& status);

    // Index page `page` of the items of an open folder: a table of thumbnail
    // cells (the set's grid; a page past the last holds an empty table), the
    // links to the other pages, the breadcrumb trail and the common tokens.
    // Page -1 is the frame host when the set has one that reads, else page 0.
    // False when the index template cannot be read.
    bool BuildIndexPage(QV::Folder& folder, const Items& items, CAddressPolicy& policy, int page, std::wstring& text);
    // The image page of one of the items (found by name in any case): its
    // picture, texts, neighbours among the web pictures, "{{Up}}" to index
    // page `page`, and the common tokens. With no items the page is string 333
    // and false; false with an empty text when no item has that name. A template that cannot be
    // read leaves the text as it was.
    bool BuildImagePage(QV::Folder& folder, const Items& items, CAddressPolicy& policy, const std::wstring& fileName,
                        int page, std::wstring& text);
    // The tokens of every page: header and footer, home, the set's files, the
    // border and delay, the date and time, the required files' names and
    // "{{First}}"; then the policy decorates the page.
    void ReplaceCommonTokens(const Items& items, std::wstring& text, CAddressPolicy& policy,
                             const std::wstring& folderPath, bool fromIndex);

private:
    // A template's path: an absolute name as it stands, else in the templates folder.
    std::wstring ResolveTemplate(const std::wstring& name) const;
    // Loads a listed item's thumbnail through the cache, at the pages' size;
    // false when the item was loaded already (at whatever size).
    bool LoadThumbnail(QV::Folder& folder, const QV::RefPtr<QV::FolderItem>& item, CLoadAny& loader) const;
    // The item WriteGallery is on, while its client writes its thumbnail, when
    // the loop loaded it at the pages' size (null otherwise). The loop holds
    // the folder and the item meanwhile.
    struct LoopItem {
        std::wstring folderPath;
        std::wstring name;
        QV::Folder* folder = nullptr;
        QV::FolderItem* item = nullptr;
    };
    class LoopItemScope;
    // The open folder of a path, or null.
    static QV::RefPtr<QV::Folder> OpenFolder(const std::wstring& folderPath);

    const ImageLoaderRegistry& m_registry;
    QV::ThumbnailCache* m_cache;
    mutable CComAutoCriticalSection m_lock;
    const std::wstring m_templatesFolder;
    const std::vector<std::wstring> m_templateFiles;
    const std::vector<std::wstring> m_styleSheetFiles;
    TemplateSet m_set;
    // {0, 0}: the thumbnail cache's size.
    SIZE m_thumbnailSize{0, 0};
    LoopItem m_loopItem;
};
