// Writes to a pipe or socket whose reader has gone: they fail with EPIPE, which
// the writer reports, instead of ending the whole process with SIGPIPE. Such
// writers are the X connection (a server may drop a client, and the toolkit
// then reports the lost display), the channel to a helper that died, and a
// standard output whose reader has closed it.
#pragma once

namespace QV::Platform {

// Called first thing in a program's entry function. Programs started from this
// one still begin with SIGPIPE's default action, as they expect.
void FailWritesToClosedPipes();

} // namespace QV::Platform
