// Hands a message to the user's mail client, which shows it for the user to
// complete and send: through the desktop's e-mail portal when the session offers
// one, else through xdg-email, always with an argument vector. CSimpleMapi
// (base/simple_mapi.h) is the program's interface to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace QV::Platform {

struct MailAttachment {
    std::wstring path;
    // The name the recipient sees; the file is passed under this name (as a
    // link or copy in a private temporary folder) when it differs from the path's.
    std::wstring shownName;
};

struct MailMessage {
    // Empty fields are left for the user to fill in.
    std::wstring recipient;
    std::wstring subject;
    std::wstring text;
    std::vector<MailAttachment> attachments;
};

enum class MailResult {
    HandedOver, // the client has the message
    Cancelled,  // the user cancelled a choice the desktop offered
    Failed,     // the message did not reach a client
};

class IMailClient {
public:
    virtual ~IMailClient() = default;
    // `parentWindow` identifies the window that dialogs belong to, in the
    // portal's form ("x11:<hex id>"); empty for none.
    virtual MailResult Send(const MailMessage& message, const std::string& parentWindow) = 0;
    // Why the last Send failed, in words for the user ("No mail program is
    // set up ..."); empty when it did not fail or the route cannot tell.
    virtual std::wstring GetFailureReason() const { return {}; }
};

// The portal when the session bus has one that offers e-mail, else xdg-email
// when it is on the PATH; null when there is neither.
std::unique_ptr<IMailClient> FindMailClient();

// xdg-email at `program` (a path).
std::unique_ptr<IMailClient> MakeXdgEmailClient(const std::string& program);

// The argument vector that runs xdg-email for the message: every value is an
// argument of its own behind its option, attachments as absolute paths.
std::vector<std::string> XdgEmailArguments(const std::string& program, const MailMessage& message);

} // namespace QV::Platform
