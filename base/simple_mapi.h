// Mails through the user's own mail client: collects attachments and hands one
// message to the client, which shows it for the user to complete and send. The
// e-mail commands send files; the bug and crash reports go to the support address.
// One object serves one mailing: loaded, filled, sent once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mail_client.h"

namespace QV {

class CSimpleMapi {
public:
    CSimpleMapi() = default;
    CSimpleMapi(const CSimpleMapi&) = delete;
    CSimpleMapi& operator=(const CSimpleMapi&) = delete;
    virtual ~CSimpleMapi() = default;

    // Forgets the attachments and finds the mail route (once per process);
    // false when the desktop offers none. Must precede the other calls.
    bool Load();
    // The recipient sees the last component of `shownName`, or of `path` when
    // no shown name is given.
    bool AddAttachment(const std::wstring& shownName, const std::wstring& path);
    // To the support address with the attachments. `owner` identifies the
    // window the client's dialogs belong to (empty for none). True when the
    // client has the message or the user cancelled; false when it did not
    // reach a client.
    bool SendMail(const std::string& owner, const std::wstring& subject, const std::wstring& text);
    // Only the attachments, for the user to address and write; false without
    // attachments.
    bool SendDocuments(const std::string& owner);
    // Why the last send did not reach a client, in words for the user; empty
    // when it did, or when the route cannot tell.
    const std::wstring& GetFailureReason() const { return m_failure; }

private:
    bool SendModal(const std::string& owner, Platform::MailMessage message);

    std::vector<Platform::MailAttachment> m_attachments;
    std::wstring m_failure;
    Platform::IMailClient* m_sendMail = nullptr;
};

} // namespace QV
