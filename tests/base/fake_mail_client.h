// A mail client for tests: records every message it is handed and answers a
// chosen result. FakeMailState puts one into the process's mail state for a scope.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/process_globals.h"
#include "base/simple_mapi.h"

namespace QV::Test {

struct SentMail {
    std::vector<Platform::MailMessage> messages;
    std::vector<std::string> owners;
};

class FakeMailClient : public Platform::IMailClient {
public:
    // `reason`: what a failed send says.
    FakeMailClient(SentMail& sent, Platform::MailResult result, std::wstring reason = {})
        : m_sent(sent), m_result(result), m_reason(std::move(reason))
    {
    }
    Platform::MailResult Send(const Platform::MailMessage& message, const std::string& owner) override
    {
        m_sent.messages.push_back(message);
        m_sent.owners.push_back(owner);
        return m_result;
    }
    std::wstring GetFailureReason() const override
    {
        return m_result == Platform::MailResult::Failed ? m_reason : std::wstring();
    }

private:
    SentMail& m_sent;
    Platform::MailResult m_result;
    std::wstring m_reason;
};

class FakeMailState {
public:
    FakeMailState(SentMail& sent, Platform::MailResult result, std::wstring reason = {})
    {
        g_MailState.client = std::make_unique<FakeMailClient>(sent, result, std::move(reason));
    }
    ~FakeMailState() { g_MailState.client.reset(); }
    FakeMailState(const FakeMailState&) = delete;
    FakeMailState& operator=(const FakeMailState&) = delete;
};

} // namespace QV::Test
