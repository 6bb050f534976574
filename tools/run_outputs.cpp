#include "tools/run_outputs.h"

#include <cerrno>

#include "base/file.h"
#include "base/path_helpers.h"
#include "base/status.h"
#include "base/text_format.h"
#include "formats/image_loader.h"
#include "formats/load_any.h"
#include "imaging/image.h"
#include "platform/file_handle.h"

namespace QV {
namespace {

// Names tried for one output before it fails: far more than any folder holds
// of one name, few enough that a folder that refuses every name ends soon.
constexpr int kMostNames = 10000;

} // namespace

void RunOutputs::AddOutputFolder(const std::wstring& folder)
{
    if (!folder.empty())
        m_folders.push_back(folder);
}

bool RunOutputs::IsOutputFolder(const std::wstring& folder) const
{
    for (const std::wstring& output : m_folders)
        if (Platform::IsSameObject(folder, output))
            return true;
    return false;
}

bool RunOutputs::IsInOutputFolder(const std::wstring& path) const
{
    for (const std::wstring& output : m_folders)
        if (Platform::IsInsideFolder(path, output))
            return true;
    return false;
}

namespace {

// A file by the object it is and the content it had: a file removed and made
// anew may be given the number of the one before.
std::tuple<ULONGLONG, ULONGLONG, ULONGLONG, ULONGLONG> WrittenFile(const Platform::FileInformation& information)
{
    const FILETIME time = information.lastWriteTime;
    return {information.device, information.inode, information.size,
            (ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime};
}

} // namespace

void RunOutputs::AddWritten(const std::wstring& path)
{
    if (Platform::FileInformation information; Platform::GetFileInformation(path, information))
        m_written.insert(WrittenFile(information));
}

bool RunOutputs::Wrote(const std::wstring& path) const
{
    Platform::FileInformation information;
    return Platform::GetFileInformation(path, information) && m_written.contains(WrittenFile(information));
}

std::wstring RunOutputs::NumberedPath(const std::wstring& path, int number)
{
    if (number < 2)
        return path;
    const std::wstring extension = PathFindExtension(path);
    std::wstring numbered = path;
    ChangeExtension(numbered, L"");
    return numbered + Format(L" (%d)", number) + extension;
}

bool RunOutputs::OpenNew(CFileTemp& output, const std::wstring& path)
{
    // The first name is the path itself, the second "(2)".
    return OpenNew(output, [path](int attempt) { return NumberedPath(path, attempt + 1); });
}

bool RunOutputs::OpenNew(CFileTemp& output, const std::function<std::wstring(int attempt)>& nameAt)
{
    int attempt = 0;
    std::wstring path = nameAt(attempt);
    // Checked before the writing, so that the temporary file is made beside
    // the name the output will have; the commit checks again.
    while (Platform::PathExists(path)) {
        if (++attempt >= kMostNames) {
            errno = EEXIST;
            return false;
        }
        path = nameAt(attempt);
    }
    if (!output.OpenWrite(path))
        return false;
    output.SetNoReplace([nameAt, attempt](std::wstring& target) mutable {
        if (++attempt >= kMostNames)
            return false;
        target = nameAt(attempt);
        return true;
    });
    return true;
}

bool RunOutputs::Commit(CFileTemp& output, IStatus& status)
{
    if (!output.Close(&status))
        return false;
    AddWritten(output.GetTargetPath());
    return true;
}

std::wstring OutputFailure(const CFileTemp& output)
{
    if (output.GetWriteError() != 0)
        return Platform::SystemErrorText(output.GetWriteError());
    return output.GetFailure();
}

std::wstring WithOutputFailure(const std::wstring& text, const CFileTemp& output)
{
    const std::wstring reason = OutputFailure(output);
    if (reason.empty())
        return text;
    // A sentence is followed by the reason as one of its own.
    return text + (!text.empty() && text.back() == L'.' ? L" " : L": ") + reason;
}

bool ReadsAsPicture(CLoadAny& loader, const std::wstring& formatKey, const std::wstring& path)
{
    CFile file;
    Image image;
    // A decoder shows what it could of a file cut short, and says so: such a
    // file is no copy of the picture.
    return file.OpenRead(path) && loader.ReadImage(formatKey, file, image, g_NullStatus) && !image.Pages.empty() &&
           !IsDamagedStatistics(image.Statistics);
}

std::wstring OutputFolderProblem(const std::wstring& folder)
{
    if (folder.empty())
        return L"No output folder was given: please choose the folder the new files go to.";
    if (folder.front() != L'/')
        return Format(L"The output folder '%s' is not a full path: please choose a folder that starts with '/'.",
                      folder);
    return {};
}

} // namespace QV
