#include "base/simple_mapi.h"

#include "base/path_helpers.h"
#include "base/process_globals.h"
#include "base/product_addresses.h"

namespace QV {

bool CSimpleMapi::Load()
{
    m_attachments.clear();
    if (g_MailState.client == nullptr)
        g_MailState.client = Platform::FindMailClient();
    m_sendMail = g_MailState.client.get();
    return m_sendMail != nullptr;
}

bool CSimpleMapi::AddAttachment(const std::wstring& shownName, const std::wstring& path)
{
    std::wstring shown = shownName.empty() ? path : shownName;
    StripToFileName(shown);
    m_attachments.push_back({path, shown});
    return true;
}

bool CSimpleMapi::SendMail(const std::string& owner, const std::wstring& subject, const std::wstring& text)
{
    return SendModal(owner, {GetProductAddresses().Support, subject, text, m_attachments});
}

bool CSimpleMapi::SendDocuments(const std::string& owner)
{
    if (m_attachments.empty())
        return false;
    return SendModal(owner, {{}, {}, {}, m_attachments});
}

// The client's compose window belongs to another process, so no window of ours
// is disabled or captured meanwhile. Cancelling counts as success: the user
// chose it.
bool CSimpleMapi::SendModal(const std::string& owner, Platform::MailMessage message)
{
    m_failure.clear();
    if (m_sendMail == nullptr)
        return false;
    if (m_sendMail->Send(message, owner) != Platform::MailResult::Failed)
        return true;
    m_failure = m_sendMail->GetFailureReason();
    return false;
}

} // namespace QV
