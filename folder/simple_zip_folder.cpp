// The folder model's part of the zip writer: adding a folder item's file. It
// lives here because the base library cannot depend on the folder model.
#include "base/simple_zip.h"
#include "folder/folder_stream.h"
#include "platform/string_table.h"

namespace QV {
namespace {

constexpr unsigned kZippedId = 140;

} // namespace

bool CSimpleZip::AddFolderItem(const FolderItem& item, IStatus& status)
{
    FolderStreamIn stream(item);
    if (!AddStream(item.GetFileName(), item.m_lastWriteTime, stream))
        return false;
    status.SetItemText(Platform::LoadString(kZippedId));
    return true;
}

} // namespace QV
