// The mail route of the process: found by the first successful load of a
// mailing (base/simple_mapi.h) and kept until exit. One object, g_MailState,
// among the process's globals; tests may put a client of their own there.
#pragma once

#include <memory>

#include "platform/mail_client.h"

namespace QV {

struct MailState {
    std::unique_ptr<Platform::IMailClient> client;
};

} // namespace QV
