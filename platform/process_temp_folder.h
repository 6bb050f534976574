// A private folder of this process in the temporary folder, for files that
// another program reads after the call that handed them over has returned
// (a mail client its attachments, read when the user sends, which may be long
// after this program has closed). It outlives the process: a later process
// that asks for the same prefix removes the folders of it that the user owns,
// whose process has ended and that nothing has changed for a day. Any thread.
#pragma once

#include <string>

namespace QV::Platform {

// The folder "<prefix><pid>-XXXXXX" of the temporary folder (TMPDIR, else
// /tmp) that only this user can enter, made on first use; the same folder on
// every call while it exists and the temporary folder stays the same, a new
// one otherwise (a cleaner of the temporary folder removed it). Ends in no
// separator; empty when it cannot be made.
std::wstring ProcessTempFolder(const std::string& prefix);

} // namespace QV::Platform
