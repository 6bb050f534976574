#include "platform/closed_pipes.h"

#include <signal.h>

namespace QV::Platform {
namespace {

void AnswerClosedPipe(int) {}

} // namespace

void FailWritesToClosedPipes()
{
    // A handler that does nothing rather than SIG_IGN: an ignored signal stays
    // ignored across exec, a handled one returns to its default there.
    struct sigaction action {};
    action.sa_handler = AnswerClosedPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

} // namespace QV::Platform
