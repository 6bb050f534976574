// Writes to a pipe or socket whose reader has gone: they fail with EPIPE, which
// the writer reports, instead of ending the whole process with SIGPIPE. GTK
// ignores SIGPIPE once it starts; this covers what comes before it (a window
// test program opens its X connection before the toolkit starts, and a server
// may drop a connection that is still being set up) and the programs that never
// start it (the FreeImage helper, whose program may have gone).
#pragma once

namespace QV::Platform {

// Called first thing in a program's entry function. Unlike an ignored signal,
// the handler does not pass to the programs started from this one: they begin
// with SIGPIPE's default action, as they expect (unless something, such as
// GTK, has since ignored it).
void FailWritesToClosedPipes();

} // namespace QV::Platform
