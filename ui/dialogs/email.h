// Mailing the open folder's selection: the remembered options of the e-mail
// dialog (section "Email"), and CEmail, which turns files and the files inside
// folders into attachments of one message, or into entries of one "Files.zip",
// shrinking images that are larger than the chosen size on the way.
//
// Scaled copies and the archive are made in a private folder of their own,
// created exclusively. xdg-email's client reads attachments by path after the
// hand-over has returned, which may be after the viewer has closed, so the
// folder outlives the CEmail and the process: a later process that mails
// removes it a day after its process has ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/simple_mapi.h"
#include "base/simple_zip.h"
#include "folder/folder_visits.h"

class CLoadAny;
class ImageLoaderRegistry;

namespace QV {

class Folder;
class FolderItem;
class IStatus;

struct EmailSettings {
    int Size = 1024;
    bool Zip = false;
    bool Shrink = false;

    // Each value only when present; through the program's settings.
    void Load();
    void Store() const;
};

// The longest-side choices the dialog offers before the current size (ended by -1).
inline constexpr int kEmailSizes[] = {800, 1024, 1280, 1600, 2048, -1};

class CEmail : public CSimpleMapi {
public:
    CEmail(const ImageLoaderRegistry& registry, bool zip, bool shrink, int size);
    ~CEmail() override;

    // When zipping: opens "Files.zip" in the private folder; false when it
    // cannot be made.
    bool OpenZip();
    // One file: as its own attachment shown under its own name, or as an entry
    // of the archive under the folders entered; an image larger than Size
    // either way goes as a scaled copy in its own format. False only when it
    // could not be attached.
    bool AddFile(FolderItem& item, IStatus& status);
    // Every item of the folder, sub-folders included, but a folder entered
    // before (a link back up the tree); always true.
    bool AddFolder(Folder& folder, IStatus& status);
    // The e-mail job of the item walk (folder/item_walk.h): files through
    // AddFile, sub-folders through AddFolder, a folder that cannot be listed
    // passed over.
    bool ProcessFile(FolderItem& item, IStatus& status) { return AddFile(item, status); }
    bool ProcessFolder(Folder& folder, IStatus& status) { return AddFolder(folder, status); }
    bool FolderNotOpened(FolderItem&, IStatus&) { return true; }

    // Closes the archive and attaches it as "Files.zip"; nothing when not zipping.
    bool AttachZip();
    // The attachments to the user's client, for the user to address.
    bool Send(const std::string& owner);

    // The files this object made (scaled copies, the archive).
    const std::vector<std::wstring>& GetTempFiles() const { return m_tempFiles; }

private:
    // A new, exclusively created file in the private folder with the name's
    // extension; empty when none can be made.
    std::wstring CreateTempFile(const std::wstring& name);
    // The scaled copy of the file, or the path itself when it needs none or
    // cannot be made.
    std::wstring ShrinkFile(const std::wstring& name, const std::wstring& path, IStatus& status);
    bool AddItem(FolderItem& item, IStatus& status);

    const ImageLoaderRegistry& m_registry;
    FolderVisits m_visits;
    std::vector<std::wstring> m_tempFiles;
    CSimpleZip m_zip;
    std::wstring m_zipPath;
    std::wstring m_tempFolder;
    bool m_isZip;
    bool m_shrink;
    int m_size;
};

// The selection job of the e-mail command: every selected item of the folder
// through the item walk. False when the status cancelled.
bool RunEmailJob(CEmail& email, Folder& folder, IStatus& status);

// The private folder the temporary copies of this process go to (made on first
// use, kept past exit for the mail program); empty when it cannot be made.
// Folders left a day ago by processes that are gone are removed on the way.
std::wstring EmailTempFolder();

} // namespace QV
