// The batch rename of the open folder's selection: the remembered template and
// running number (section "Rename" of the program's settings), the name a
// template gives one file, and the job that renames every selected file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QV {

class Folder;
class FolderItem;
class IStatus;

// The base and extension of a file name ("a.b.jpg" -> "a.b", ".jpg"); each at
// most 255 characters.
void SplitFileName(std::wstring_view name, std::wstring& base, std::wstring& extension);
// The base name and extension joined, a dot put between them when the
// extension has none; at most 259 characters.
std::wstring JoinFileName(const std::wstring& base, const std::wstring& extension);

// Why a file named `oldName` may not take `newName` as its new name, as the
// user is told; empty when it may. An empty name, "." and "..", a name that
// is only an extension (".jpg") and any other name with a dot in front (a
// hidden file, which the folder's list does not show) are refused; a file
// that was hidden before may keep a name with a dot in front.
std::wstring RefusedNewNameText(std::wstring_view oldName, std::wstring_view newName);

// The new base name: every '#' takes the next digit of `number`, read from the
// rightmost '#' leftwards (missing high digits are 0, excess ones dropped);
// every '?' the old base name's character at the same place (a blank past its
// end); anything else stays.
std::wstring NameFromTemplate(std::wstring_view pattern, std::wstring_view oldBase, uint32_t number);

class RenameSettings {
public:
    static constexpr const wchar_t* kDefaultTemplate = L"File####";

    // Read from the settings (each value only when present).
    RenameSettings();
    // Written back, whatever became of the run.
    ~RenameSettings();
    RenameSettings(const RenameSettings&) = delete;
    RenameSettings& operator=(const RenameSettings&) = delete;

    std::wstring Template = kDefaultTemplate;
    int32_t Start = 1;     // not stored
    int32_t Position = 1;  // the running number
};

// Renames one file after the template with the running number, which advances
// on success. An item that may not be renamed or is read-only is reported to
// the status and passed over (true). A new name that is no valid file name (a
// '/' would move the file elsewhere), too long, or refused by the file system
// is reported as "Failed to rename" (false). The item of `folder` is renamed
// under the folder's lock.
bool RenameItemFromTemplate(RenameSettings& settings, Folder& folder, FolderItem& item, IStatus& status);

// Renames the selected file items of the folder, in its order (folders are
// passed over); false only when the status cancelled.
bool StartRenameJob(Folder& folder, RenameSettings& settings, IStatus& status);

} // namespace QV
