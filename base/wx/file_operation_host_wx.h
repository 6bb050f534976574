// What a file operation asks of the user in the program's windows: whether to
// delete, whether to replace a file that is in the way (Yes, No to skip it,
// Cancel to stop), and what went wrong. Every question and error goes through
// the program's message box, shown over the main window once the toolkit's
// box host is installed. Used by the delete, copy, move, paste and drop commands.
#pragma once

#include <string>
#include <vector>

#include "platform/file_operation.h"

namespace QV {

class FileOperationHostWx final : public IFileOperationHost {
public:
    // Yes deletes; No, or a box nobody answers, keeps the files.
    bool ConfirmDelete(const std::vector<std::wstring>& paths, bool toTrash) override;
    // A box nobody answers stops the operation.
    OverwriteAnswer ConfirmOverwrite(const std::wstring& source, const std::wstring& target) override;
    void ReportError(const std::wstring& path, const std::wstring& message) override;

    // The questions' texts.
    static std::wstring DeleteQuestion(const std::vector<std::wstring>& paths, bool toTrash);
    static std::wstring OverwriteQuestion(const std::wstring& source, const std::wstring& target);
    static std::wstring ErrorText(const std::wstring& path, const std::wstring& message);
};

} // namespace QV
