// The calls the program makes to the photo service, each a signed GET whose
// answer is parsed as it arrives, and the user's authorisation in the
// browser (a frob, the user's consent on the service's web site, then a
// token). The signed-in user is the application's FlickrAccount: every call
// reads a copy of it, and only a successful authorisation replaces it, all
// four values at once. Only a whole answer of the service that says ok
// counts: any other leaves the answer's data empty. The calls made for the
// user run off the user-interface thread under a progress window whose
// Cancel ends them (service_call.h); a cancelled call shows no message.
// GetInterestingList runs on the picture of interest's worker thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/shell_open.h"
#include "flickr/response.h"

// Opens an address in the user's browser; true when it was opened.
using OpenInBrowser = std::function<bool(std::wstring_view address)>;

// flickr.auth.getFrob.
FrobResponse GetFrob();
// flickr.auth.getToken for a frob the user has authorised.
TokenResponse GetToken(const std::wstring& frob);

// Explains the authorisation, opens the service's authorisation page, asks the
// user to confirm once done there, then fetches the token and makes it and
// the user's id and names the application's account. The new token, or empty
// when the user cancelled or a step failed (a refused call shows an error box;
// a browser that cannot be opened ends it silently).
std::wstring AuthorizeUser(OpenInBrowser openInBrowser = QV::ShellOpen);
// Whether the stored token is valid; without one the user is asked to
// authorise first. A refused token shows an error box and stays stored.
bool CheckToken(OpenInBrowser openInBrowser = QV::ShellOpen);
// The account's upload allowance for the upload dialogs: user, remaining
// monthly bandwidth (in percent, -1 without a limit, and as a size) and the
// largest file. An error box and false when the call is refused.
bool GetUploadStatus(std::wstring& text);
// Adds an uploaded photo to a set; the answer is not examined.
void AddPhotoToSet(const std::wstring& setId, const std::wstring& photoId);
// The account's photo sets; a failed call leaves the list empty, silently.
void GetPhotoSets(PhotoSetResponse& answer);
// Up to 64 interesting photos with their original format, as the signed-in
// user sees them (as anyone does without a token). No message on failure.
void GetInterestingList(InterestingImageResponse& answer);
// flickr.photos.getInfo with the stored token, and with the secret when one
// is given (a photo of the interesting list comes with its secret). The
// answer as it came: a refused call leaves its fields empty, silently.
PhotoInfoResponse GetPhotoInfo(const std::wstring& photoId, const std::wstring& secret = std::wstring());
// Opens the photo's page on the service (the "photopage" address of its
// information) in the browser. A failed call shows the error box; nothing
// opens either when the address is not a web address.
void OpenFlickrPhotoPage(const std::wstring& photoId, OpenInBrowser openInBrowser = QV::ShellOpen);

// "Request to Flicker server failed. " and the reason.
std::wstring RequestFailedText(const std::wstring& reason);
// The error box of a call that failed: "Request to Flicker server failed. "
// and the service's message, or, when no answer of the service came, why
// (the photo service is not set up, the transport's reason). Nothing for a
// call the user cancelled.
void ShowRequestError(const Response& response);
// The same box for a request that failed for `reason`.
void ShowRequestFailure(const std::wstring& reason);
// A question box with OK and Cancel; true for OK.
bool ConfirmBox(const std::wstring& text);
