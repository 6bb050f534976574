// The web views' side of the program's URL scheme "qv231": every request
// WebKit makes of the scheme gets a CPlugProtocol, and this sink carries the
// protocol's announcements back. The request is answered on the UI thread
// (with the MIME type, once the first bytes are there, or with the failure);
// the view's reads run off the UI thread and wait for the protocol's chunks;
// when the view lets go of the answer, the protocol is terminated on the UI
// thread, and a request let go early abandons its buffer.
#pragma once

class wxWebView;

namespace QV {

// Makes the view's web context serve "qv231" (once per context; the state
// stays with the context, so views may come and go). UI thread only.
void InstallWebScheme(wxWebView& view);

} // namespace QV
