// A message-box host for tests: installed for its scope, it records every box
// instead of showing it and answers a chosen button.
#pragma once

#include <vector>

#include "base/message_box.h"

namespace QV::Test {

class RecordingMessageBoxHost final : public IMessageBoxHost {
public:
    RecordingMessageBoxHost() { SetMessageBoxHost(this); }
    ~RecordingMessageBoxHost() { SetMessageBoxHost(nullptr); }
    RecordingMessageBoxHost(const RecordingMessageBoxHost&) = delete;
    RecordingMessageBoxHost& operator=(const RecordingMessageBoxHost&) = delete;

    int ShowMessageBox(const MessageBoxParams& params) override
    {
        shown.push_back(params);
        return answer;
    }

    std::vector<MessageBoxParams> shown;
    int answer = IDOK;
};

} // namespace QV::Test
