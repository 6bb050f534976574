/*
 * Builds parameter sets for photo-service methods, sends them and turns the outcome into a typed
 * answer, an error box or a new stored account. Call makes the request on the current thread;
 * CallForUser wraps it in RunServiceCall and marks a cancel, and CallWaiting returns such an
 * answer by value. The account shared by these functions lives in g_Application: StoredAccount
 * reads it and AuthorizeUser replaces it. CheckToken is the step that obtains a token when none is
 * stored, because WithToken sends whatever is there, even an empty text.
 */
#include "flickr/flickr_methods.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "flickr/flickr_params.h"
#include "flickr/flickr_service_settings.h"
#include "flickr/service_call.h"
#include "flickr/xml_parser.h"
#include "platform/default_application.h"

namespace {

constexpr long kInterestingPhotos = 64;

FlickrAccount StoredAccount() { return g_Application.SettingValue(&ApplicationSettings::Flickr); }

// Only a whole yes of the service carries its data: any other answer keeps
// its status alone, so that nothing of an answer cut short is ever used.
template <class Answer>
void Call(const FlickrParams& params, Answer& answer)
{
    // A set-up problem becomes the failure text and no request is sent. Nothing here resets ok, so
    // the caller has to hand over a fresh answer.
    answer.failure = GetFlickrServiceSettings().SetUpProblem();
    if (answer.failure.empty())
        XmlParser<Answer>(answer).Fetch(BuildRestUrl(params));
    if (answer.ok)
        return;
    // Starts from a default answer, so whatever is not copied below falls back to its initial
    // value. A status field added to the answers must be copied here too, or a failed call loses
    // it.
    Answer status;
    status.rspSeen = answer.rspSeen;
    status.code = answer.code;
    status.message = std::move(answer.message);
    status.failure = std::move(answer.failure);
    status.cancelled = answer.cancelled;
    answer = std::move(status);
}

// A call made for the user: off the user-interface thread, which keeps
// answering meanwhile, under a progress window with Cancel (service_call.h).
template <class Answer>
void CallForUser(const FlickrParams& params, Answer& answer)
{
    // False means the call was cancelled; the flag then keeps ShowRequestError silent.
    if (!RunServiceCall([&] { Call(params, answer); }))
        answer.cancelled = true;
}

template <class Answer>
Answer CallWaiting(const FlickrParams& params)
{
    Answer answer;
    CallForUser(params, answer);
    return answer;
}

FlickrParams WithToken(const std::wstring& method)
{
    FlickrParams params = MakeMethodParams(method);
    params[L"auth_token"] = StoredAccount().Token;
    return params;
}

// Keeps a 64-bit difference within the int that MulDiv takes: 3,000,000,000 becomes INT_MAX
// instead of wrapping to a negative number.
int ClampToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

} // namespace

FrobResponse GetFrob() { return CallWaiting<FrobResponse>(MakeMethodParams(L"flickr.auth.getFrob")); }

TokenResponse GetToken(const std::wstring& frob)
{
    // The frob stands in for a token here, since this call is the one that yields the token.
    FlickrParams params = MakeMethodParams(L"flickr.auth.getToken");
    params[L"frob"] = frob;
    return CallWaiting<TokenResponse>(params);
}

std::wstring AuthorizeUser(OpenInBrowser openInBrowser)
{
    // Fetched before the first question, so a service that is not set up or not reachable is
    // reported before the user is asked anything.
    const FrobResponse frob = GetFrob();
    if (!frob.ok) {
        ShowRequestError(frob);
        return std::wstring();
    }
    const std::wstring before =
        L"Quorvandale requires your authorisation before it can read or modify your photos and data on Flickr.\n\n"
        L"Authorizing is a simple process which takes place in your web browser. When you’re finished, return to "
        L"this window to complete authorization and begin using Quorvandale.\n\n"
        L"You must be connected to the internet in order to authorize this program.";
    FlickrParams params = MakeApiKeyParams();
    params[L"perms"] = L"write";
    // The same frob goes into the page address and later into GetToken; the consent given in the
    // browser belongs to this frob, so a newly fetched one would not do.
    params[L"frob"] = frob.frob;
    const std::wstring after =
        L"Please return to this window once you have authorised Quorvandale on the Flickr web site.\n\n"
        L"Once you’re done, click OK below and you can begin using Quorvandale to upload images to Flickr.\n\n"
        L"You can revoke this authorisation at any time on your account page of the Flickr web site.";

    if (QV::CMessageBox().ShowText(before, MB_OKCANCEL | MB_ICONQUESTION | MB_HELP) != IDOK)
        return std::wstring();
    if (!openInBrowser(BuildAuthorizationUrl(params)))
        return std::wstring();
    if (!ConfirmBox(after))
        return std::wstring();

    // Asked only after the user confirms, because the frob yields no token until consent has been
    // given on the web page.
    const TokenResponse answer = GetToken(frob.frob);
    if (!answer.ok) {
        ShowRequestError(answer);
        return std::wstring();
    }
    const FlickrAccount account{answer.nsid, answer.username, answer.fullname, answer.token};
    // Replaces the account in a single settings change, so that no reader sees the new token
    // beside the old user's id.
    g_Application.ChangeSettings([&account](ApplicationSettings& settings) { settings.Flickr = account; });
    return answer.token;
}

bool CheckToken(OpenInBrowser openInBrowser)
{
    // AuthorizeUser runs only when no token is stored, and an empty result ends the check without
    // a further box, as it has already reported what there was to report. A newly obtained token
    // still goes through the check below.
    if (StoredAccount().Token.empty() && AuthorizeUser(openInBrowser).empty())
        return false;
    const TokenResponse answer = CallWaiting<TokenResponse>(WithToken(L"flickr.auth.checkToken"));
    if (!answer.ok)
        ShowRequestError(answer);
    return answer.ok;
}

bool GetUploadStatus(std::wstring& text)
{
    const UploadStatusResponse answer = CallWaiting<UploadStatusResponse>(WithToken(L"flickr.people.getUploadStatus"));
    // On refusal the caller's text stays as it was.
    if (!answer.ok) {
        ShowRequestError(answer);
        return false;
    }
    const FlickrAccount account = StoredAccount();
    // Subtracted in 64 bits; it turns negative when more was used than the maximum, which is why
    // the size shown below is held at zero.
    const int64_t remaining = int64_t{answer.bandwidthMax} - answer.bandwidthUsed;
    // With a maximum of 2000 and 500 used, 1500 remain and MulDiv gives 75. MulDiv multiplies in
    // 64 bits, so the factor 100 cannot overflow, and it returns -1 for a maximum of 0.
    const int percent = MulDiv(ClampToInt(remaining), 100, answer.bandwidthMax);
    text = QV::Format(L"Uploading for user: %s (%s)\nMonthly uploaded limit remaining: %d%% (%s)\n"
                      L"Maximum upload file size: %s",
                      account.UserName, account.FullName, percent,
                      QV::FormatFileSize(static_cast<uint64_t>(std::max<int64_t>(remaining, 0))),
                      QV::FormatFileSize(static_cast<uint64_t>(std::max(answer.filesizeMax, 0))));
    return true;
}

void AddPhotoToSet(const std::wstring& setId, const std::wstring& photoId)
{
    FlickrParams params = WithToken(L"flickr.photosets.addPhoto");
    params[L"photoset_id"] = setId;
    params[L"photo_id"] = photoId;
    CallWaiting<Response>(params);
}

void GetPhotoSets(PhotoSetResponse& answer)
{
    FlickrParams params = MakeMethodParams(L"flickr.photosets.getList");
    // The user is named by id and no token is sent, so the call depends on the stored NSid rather
    // than on the stored token.
    params[L"user_id"] = StoredAccount().NSid;
    CallForUser(params, answer);
}

void GetInterestingList(InterestingImageResponse& answer)
{
    FlickrParams params = MakeMethodParams(L"flickr.interestingness.getList");
    SetNumberParam(params, L"per_page", kInterestingPhotos);
    params[L"extras"] = L"original_format";
    const std::wstring token = StoredAccount().Token;
    // The parameter is left out altogether without a token, as an empty value would still be
    // signed and sent.
    if (!token.empty())
        params[L"auth_token"] = token;
    // Uses Call directly: this already runs on a worker thread and must not raise a progress
    // window.
    Call(params, answer);
}

PhotoInfoResponse GetPhotoInfo(const std::wstring& photoId, const std::wstring& secret)
{
    FlickrParams params = WithToken(L"flickr.photos.getInfo");
    params[L"photo_id"] = photoId;
    if (!secret.empty())
        params[L"secret"] = secret;
    return CallWaiting<PhotoInfoResponse>(params);
}

void OpenFlickrPhotoPage(const std::wstring& photoId, OpenInBrowser openInBrowser)
{
    FlickrParams params = MakeMethodParams(L"flickr.photos.getInfo");
    params[L"photo_id"] = photoId;
    // Sent without token or secret, so it needs no stored account.
    const PhotoInfoResponse answer = CallWaiting<PhotoInfoResponse>(params);
    if (!answer.ok) {
        ShowRequestError(answer);
        return;
    }
    // The address comes from the service's answer: only a web page may open,
    // never a file or a program of this computer.
    if (QV::Platform::ClassifyOpenTarget(answer.url) == QV::Platform::OpenTarget::WebAddress)
        openInBrowser(answer.url);
}

std::wstring RequestFailedText(const std::wstring& reason) { return L"Request to Flicker server failed. " + reason; }

void ShowRequestError(const Response& response)
{
    // Reason is asked only for a call that really failed; a cancel was the user's own choice.
    if (!response.cancelled)
        ShowRequestFailure(response.Reason());
}

void ShowRequestFailure(const std::wstring& reason)
{
    QV::CMessageBox().ShowText(RequestFailedText(reason), MB_ICONHAND | MB_HELP);
}

bool ConfirmBox(const std::wstring& text)
{
    return QV::CMessageBox().ShowText(text, MB_OKCANCEL | MB_ICONQUESTION | MB_HELP) == IDOK;
}
