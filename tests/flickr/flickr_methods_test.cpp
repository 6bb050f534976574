/*
 * Drives the Flickr calls against a loopback service and checks three things: what was sent, which
 * boxes the user saw and which account is stored afterwards. The fixture's service points the
 * process-wide service settings at itself, its ScriptedBoxes stands in for the user's answers, and
 * the browser functions reach the service through g_service. Settings, account, box host and these
 * globals are shared by the whole process, so tests that replace one of them must mind what the
 * next step or test finds there.
 */
#include "flickr/flickr_methods.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/message_box.h"
#include "base/process_globals.h"
#include "base/text_format.h"
#include "flickr/flickr_service_settings.h"
#include "flickr/internet_stream.h"
#include "platform/text.h"
#include "tests/flickr/fake_flickr_service.h"
#include "support/test_labels.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;
using Names = std::vector<std::string>;

// Records every box and answers from a script (OK once the script is used up).
class ScriptedBoxes final : public QV::IMessageBoxHost {
public:
    // Registers itself as the process-wide box host. The destructor sets the host to null and does
    // not bring back an earlier one, so after a nested instance is gone the fixture's boxes no
    // longer receive anything.
    ScriptedBoxes() { QV::SetMessageBoxHost(this); }
    ~ScriptedBoxes() { QV::SetMessageBoxHost(nullptr); }
    int ShowMessageBox(const QV::MessageBoxParams& params) override
    {
        // Recorded before the answer is chosen, so a box shown after the script has run out is
        // still counted.
        shown.push_back(params);
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The next box takes the front entry. A script of {IDOK, IDCANCEL} accepts the first box,
    // cancels the second and says OK to later ones.
    std::deque<int> answers;
    std::vector<QV::MessageBoxParams> shown;
};

// The browser of the tests: it visits the page on the fake service, as the
// user would to grant the program access.
QV::Test::FakeFlickrService* g_service = nullptr;
// Each address the program asked to open, in order, including those the browser function reported
// as not opened.
std::vector<std::wstring> g_opened;

// Grants the access: the fake service checks the page's signature, key and permission, then marks
// the frob as authorised, so that flickr.auth.getToken will answer. g_service must point at the
// service that issued the address.
bool VisitingBrowser(std::wstring_view address)
{
    g_opened.emplace_back(address);
    return g_service->VisitAuthorizationPage(WideToUtf8(address));
}
// Reports success without visiting the page. The frob stays unauthorised, so a later
// flickr.auth.getToken is refused with "Invalid frob".
bool LookingBrowser(std::wstring_view address)
{
    g_opened.emplace_back(address);
    return true;
}
// Reports that no browser could be started, though the address is still recorded.
bool MissingBrowser(std::wstring_view address)
{
    g_opened.emplace_back(address);
    return false;
}

// User id, user name, full name and token all differ from those in kToken, so an account stored by
// mistake shows up in a comparison.
const FlickrAccount kEarlierAccount{L"1@N01", L"earlier", L"Earlier User", L"11-earlier"};

const char kFrob[] = "<rsp stat=\"ok\"><frob>321-frob</frob></rsp>";
// Serves flickr.auth.getToken as well as flickr.auth.checkToken.
const char kToken[] = R"(<rsp stat="ok"><auth><token>45-765984</token><perms>write</perms>
<user nsid="12037949754@N01" username="walker" fullname="A Walker" /></auth></rsp>)";

// The account lives in the global application settings and outlasts a test, so it is emptied both
// before and after each one.
class FlickrMethodsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_service = &service;
        g_opened.clear();
        SetAccount(FlickrAccount());
    }
    // Runs while the members still exist, so g_service is cleared before the service it points at
    // is destroyed.
    void TearDown() override
    {
        SetAccount(FlickrAccount());
        g_service = nullptr;
    }

    static void SetAccount(const FlickrAccount& account)
    {
        g_Application.ChangeSettings([&](ApplicationSettings& settings) { settings.Flickr = account; });
    }
    static FlickrAccount Account() { return g_Application.SettingValue(&ApplicationSettings::Flickr); }

    // Constructing it redirects the service settings and destroying it resets them to defaults, so
    // a test needs no setup of its own to reach it.
    QV::Test::FakeFlickrService service;
    ScriptedBoxes boxes;
};

QV_SUITE_STARTS_THREADS(FlickrMethodsTest);

TEST_F(FlickrMethodsTest, AuthorisationStoresTheTokenAndTheUserOnceTheUserConfirms)
{
    SetAccount(kEarlierAccount);
    service.Answer("flickr.auth.getFrob", kFrob);
    service.Answer("flickr.auth.getToken", kToken);
    // No answers are scripted, so both boxes get OK. The path is frob, first box, browser, second
    // box, token.
    EXPECT_EQ(AuthorizeUser(&VisitingBrowser), L"45-765984");
    EXPECT_EQ(Account(), (FlickrAccount{L"12037949754@N01", L"walker", L"A Walker", L"45-765984"}));

    EXPECT_EQ(service.Methods(), (Names{"flickr.auth.getFrob", "flickr.auth.getToken"}));
    EXPECT_EQ(service.Calls()[1].Param("frob"), "321-frob");
    ASSERT_EQ(g_opened.size(), 1u);
    // Searching with rfind from position 0 tests for a prefix. The value of api_sig is left open
    // because VisitingBrowser already had the service check it.
    EXPECT_EQ(g_opened[0].rfind(service.Address() + L"/services/auth/?api_key=" + Utf8ToWide(QV::Test::kApiKey) +
                                    L"&frob=321-frob&perms=write&api_sig=",
                                0),
              0u);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& box : boxes.shown)
        EXPECT_EQ(box.style, 0x4021u);
    EXPECT_EQ(boxes.shown[0].text.rfind(L"Quorvandale requires your authorisation before it can read or modify your "
                                        L"photos and data on Flickr.\n\nAuthorizing is a simple process",
                                        0),
              0u);
    EXPECT_NE(boxes.shown[1].text.find(L"Once you’re done, click OK below and you can begin using Quorvandale to "
                                       L"upload images to Flickr.\n\n"),
              std::wstring::npos);
}

TEST_F(FlickrMethodsTest, AuthorisationEndsAtAnyStepWithoutTouchingTheStoredAccount)
{
    // Each row ends the authorisation one step later than the row before, and the expected calls,
    // opened pages and boxes grow with it. MissingBrowser still counts one opened page, because
    // the attempt is recorded.
    const struct {
        const char* name;
        bool frobAnswered;
        std::deque<int> answers;
        OpenInBrowser browser;
        Names methods;
        std::size_t opened;
        std::vector<std::wstring> boxTexts;  // the error boxes' texts; "" for a question
    } cases[] = {
        {"frob refused", false, {}, &VisitingBrowser, {"flickr.auth.getFrob"}, 0,
         {L"Request to Flicker server failed. Method flickr.auth.getFrob not found"}},
        {"first box cancelled", true, {IDCANCEL}, &VisitingBrowser, {"flickr.auth.getFrob"}, 0, {L""}},
        {"no browser", true, {IDOK}, &MissingBrowser, {"flickr.auth.getFrob"}, 1, {L""}},
        {"second box cancelled", true, {IDOK, IDCANCEL}, &VisitingBrowser, {"flickr.auth.getFrob"}, 1, {L"", L""}},
        {"not authorised on the site", true, {IDOK, IDOK}, &LookingBrowser,
         {"flickr.auth.getFrob", "flickr.auth.getToken"}, 1,
         {L"", L"", L"Request to Flicker server failed. Invalid frob"}},
    };
    for (const auto& c : cases) {
        // A new service per row starts with no calls and no authorised frobs. Its constructor
        // takes over the service settings and its destructor resets them to defaults, not to the
        // fixture's service, so after the loop that service is no longer the one being called.
        QV::Test::FakeFlickrService caseService;
        g_service = &caseService;
        g_opened.clear();
        ScriptedBoxes caseBoxes;
        caseBoxes.answers = c.answers;
        SetAccount(kEarlierAccount);
        if (c.frobAnswered)
            caseService.Answer("flickr.auth.getFrob", kFrob);
        // Served in every row: an authorisation that ran on after a cancelled second box would
        // then succeed, store the other user and fail the account check below.
        caseService.Answer("flickr.auth.getToken", kToken);

        EXPECT_EQ(AuthorizeUser(c.browser), L"") << c.name;
        EXPECT_EQ(Account(), kEarlierAccount) << c.name;
        EXPECT_EQ(caseService.Methods(), c.methods) << c.name;
        EXPECT_EQ(g_opened.size(), c.opened) << c.name;
        // Stops the test on a different count, since the loop below uses one index for both lists.
        ASSERT_EQ(caseBoxes.shown.size(), c.boxTexts.size()) << c.name;
        for (std::size_t i = 0; i < c.boxTexts.size(); ++i)
            if (!c.boxTexts[i].empty()) {
                EXPECT_EQ(caseBoxes.shown[i].text, c.boxTexts[i]) << c.name;
                EXPECT_EQ(caseBoxes.shown[i].style, 0x4010u) << c.name;
            }
    }
    // The last caseService is gone by now, so the pointer must not keep its address.
    g_service = &service;
}

TEST_F(FlickrMethodsTest, CheckTokenAsksTheServiceAndAuthorisesFirstWithoutAToken)
{
    service.Answer("flickr.auth.checkToken", kToken);
    SetAccount(kEarlierAccount);
    // With a stored token there is just the one call, and neither a box nor the browser is needed.
    EXPECT_TRUE(CheckToken(&VisitingBrowser));
    ASSERT_EQ(service.Calls().size(), 1u);
    // Comparing the whole list also fixes the order, which is alphabetical with the signature
    // last, and shows that no other parameter was sent.
    EXPECT_EQ(service.Calls()[0].Names(), (Names{"api_key", "auth_token", "method", "api_sig"}));
    EXPECT_EQ(service.Calls()[0].Param("auth_token"), "11-earlier");
    EXPECT_EQ(Account(), kEarlierAccount) << "the answer's user is not stored";
    EXPECT_TRUE(boxes.shown.empty());

    // Replaces the earlier answer, because the service keeps one per method.
    service.Answer("flickr.auth.checkToken", QV::Test::Failure(98, "Invalid auth token"));
    EXPECT_FALSE(CheckToken(&VisitingBrowser));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. Invalid auth token");
    EXPECT_EQ(Account(), kEarlierAccount) << "a refused token stays";

    // Without a token the user is asked first; declining ends it quietly.
    SetAccount(FlickrAccount());
    service.Answer("flickr.auth.getFrob", kFrob);
    boxes.shown.clear();
    // Cancels the first box. The frob has been fetched by then, so that is the last call and no
    // token check follows.
    boxes.answers = {IDCANCEL};
    EXPECT_FALSE(CheckToken(&VisitingBrowser));
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(service.Methods().back(), "flickr.auth.getFrob");
}

TEST_F(FlickrMethodsTest, InterestingPhotosAreAskedWithTheTokenOnlyWhenThereIsOne)
{
    service.Answer("flickr.interestingness.getList", R"(<rsp stat="ok"><photos page="1" pages="8" perpage="64">
<photo id="7" owner="o" secret="s" server="2" farm="1" title="Lake" originalformat="jpg" ispublic="1" /></photos></rsp>)");
    // Asked while the account is still empty, as SetUp left it.
    InterestingImageResponse anonymous;
    GetInterestingList(anonymous);
    SetAccount(kEarlierAccount);
    InterestingImageResponse signedIn;
    GetInterestingList(signedIn);

    const auto calls = service.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // Signed out, the auth_token parameter is left out altogether and not sent empty.
    EXPECT_EQ(calls[0].Names(), (Names{"api_key", "extras", "method", "per_page", "api_sig"}));
    EXPECT_EQ(calls[1].Names(), (Names{"api_key", "auth_token", "extras", "method", "per_page", "api_sig"}));
    EXPECT_EQ(calls[1].Param("per_page"), "64");
    EXPECT_EQ(calls[1].Param("extras"), "original_format");
    EXPECT_EQ(calls[1].Param("auth_token"), "11-earlier");
    for (const auto* answer : {&anonymous, &signedIn}) {
        EXPECT_TRUE(answer->ok);
        ASSERT_EQ(answer->photos.size(), 1u);
        EXPECT_EQ(answer->photos[0].title, L"Lake");
    }
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FlickrMethodsTest, UploadStatusTellsTheRemainingAllowance)
{
    SetAccount(kEarlierAccount);
    // The percentage is what remains of the maximum: 10485760 - 2621440 = 7864320, which is 75%.
    // 2000 of 3000 is 66.7 and rounds to 67. A maximum of 0 gives -1 instead of a division.
    const struct {
        const char* name;
        const char* bandwidth;
        int percent;
        uint64_t remaining;
    } cases[] = {
        {"a quarter used", "max=\"10485760\" used=\"2621440\"", 75, 7864320},
        {"rounded to the nearest", "max=\"3000\" used=\"1000\"", 67, 2000},
        {"no allowance", "max=\"0\" used=\"0\"", -1, 0},
    };
    for (const auto& c : cases) {
        service.Answer("flickr.people.getUploadStatus",
                       std::string("<rsp stat=\"ok\"><user id=\"1@N01\"><username>earlier</username><bandwidth ") +
                           c.bandwidth + " /><filesize max=\"5242880\" /></user></rsp>");
        std::wstring text;
        ASSERT_TRUE(GetUploadStatus(text)) << c.name;
        // The service's answer holds only the user name, so the full name in brackets has to come
        // from the stored account.
        EXPECT_EQ(text, L"Uploading for user: earlier (Earlier User)\nMonthly uploaded limit remaining: " +
                            std::to_wstring(c.percent) + L"% (" + QV::FormatFileSize(c.remaining) +
                            L")\nMaximum upload file size: " + QV::FormatFileSize(5242880))
            << c.name;
    }
    EXPECT_EQ(service.Calls().back().Param("auth_token"), "11-earlier");

    service.Answer("flickr.people.getUploadStatus", QV::Test::Failure(98, "Invalid auth token"));
    // Filled beforehand to show that a refused call leaves the caller's text as it was.
    std::wstring text = L"unchanged";
    EXPECT_FALSE(GetUploadStatus(text));
    EXPECT_EQ(text, L"unchanged");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. Invalid auth token");
}

// Without an answer of the service the box keeps its text and adds why: the
// settings, the transport, the answer itself.
TEST_F(FlickrMethodsTest, ACallWithoutAnAnswerOfTheServiceSaysWhy)
{
    using Ending = QV::Test::HttpReply::Ending;
    // Chooses the failure by the path before "/services/rest/", so a row picks one by adding
    // "/status500" or "/stall" to the address. Any other path gets a web page with status 200.
    QV::Test::LoopbackServer broken([](const QV::Test::HttpRequest& request) {
        if (request.path == "/status500/services/rest/")
            return QV::Test::HttpReply{500, "<html>busy</html>"};
        if (request.path == "/stall/services/rest/")
            return QV::Test::HttpReply{200, "<rsp stat=\"ok\">", false, Ending::Stall, 10};
        return QV::Test::HttpReply{200, "<html><body>Sign in to the hotel's network</body></html>"};
    });
    // Each row starts from a copy of these settings, so what it changes is the only thing wrong.
    const FlickrServiceSettings working = GetFlickrServiceSettings();
    const struct {
        const char* name;
        std::function<void(FlickrServiceSettings&)> change;
        std::wstring reason;
        // Rows that give no value keep the default limit. The stalling row sets 300 to be over
        // quickly, and its expected message names the same number.
        uint64_t answerMilliseconds = FlickrTransferLimits().answer.milliseconds;
    } cases[] = {
        {"not set up", [](FlickrServiceSettings& s) { s = FlickrServiceSettings(); },
         L"The photo service is not set up: the settings section “FlickrService” has no ApiKey, SharedSecret, "
         L"ApiAddress, WebAddress, FarmAddress."},
        {"partly set up", [](FlickrServiceSettings& s) { s.SharedSecret.clear(); },
         L"The photo service is not set up: the settings section “FlickrService” has no SharedSecret."},
        {"nothing listens", [](FlickrServiceSettings& s) { s.ApiAddress = QV::Test::ClosedAddress(); },
         L"The host 127.0.0.1 cannot be reached (Connection refused)."},
        {"plain http elsewhere", [](FlickrServiceSettings& s) { s.ApiAddress = L"http://192.0.2.1"; },
         L"The address is not an https address (plain http reaches only this computer)."},
        {"an HTTP error", [&](FlickrServiceSettings& s) { s.ApiAddress = broken.Address() + L"/status500"; },
         L"The server answered with HTTP status 500."},
        {"another server's page", [&](FlickrServiceSettings& s) { s.ApiAddress = broken.Address() + L"/portal"; },
         L"The server's answer is not one of the photo service."},
        {"an answer that stalls", [&](FlickrServiceSettings& s) { s.ApiAddress = broken.Address() + L"/stall"; },
         L"The answer did not arrive in full within 300 milliseconds.", 300},
    };
    SetAccount(kEarlierAccount);
    for (const auto& c : cases) {
        // Built anew each time, so a short limit from one row does not carry over to the next.
        FlickrTransferLimits limits;
        limits.answer.milliseconds = c.answerMilliseconds;
        SetFlickrTransferLimits(limits);
        FlickrServiceSettings settings = working;
        c.change(settings);
        SetFlickrServiceSettings(settings);
        boxes.shown.clear();
        std::wstring text;
        EXPECT_FALSE(GetUploadStatus(text)) << c.name;
        ASSERT_EQ(boxes.shown.size(), 1u) << c.name;
        EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. " + c.reason) << c.name;
        EXPECT_EQ(boxes.shown[0].style, 0x4010u) << c.name;
    }
    // The limits belong to the process, and without this the 300 milliseconds of the last row
    // would stay for later tests.
    SetFlickrTransferLimits(FlickrTransferLimits());
    // The row without a shared secret still has this service's address, so an empty list also
    // shows that nothing is sent with incomplete settings.
    EXPECT_TRUE(service.Calls().empty());

    // "Change User" says the same.
    SetFlickrServiceSettings(FlickrServiceSettings());
    boxes.shown.clear();
    EXPECT_EQ(AuthorizeUser(&VisitingBrowser), L"");
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The settings are as empty as in the first row, so the reason must be the same.
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. " + cases[0].reason);
    EXPECT_EQ(Account(), kEarlierAccount);
}

// Every whole answer here says ok; cut short in three ways, it is no yes: the
// call fails with the reason, and nothing of what arrived is used or stored
// (the broken token, the half list, the photo's fields stay away).
TEST_F(FlickrMethodsTest, AnAnswerCutShortIsNoYesAndStoresNothing)
{
    using Ending = QV::Test::HttpReply::Ending;
    const char kStatus[] = "<rsp stat=\"ok\"><user id=\"1@N01\"><bandwidth max=\"3000\" used=\"1000\" />"
                           "<filesize max=\"5242880\" /></user></rsp>";
    const char kSets[] = "<rsp stat=\"ok\"><photosets><photoset id=\"5\"><title>Trip</title></photoset>"
                         "<photoset id=\"6\"><title>Home</title></photoset></photosets></rsp>";
    const char kInteresting[] = "<rsp stat=\"ok\"><photos><photo id=\"7\" secret=\"s\" server=\"2\" farm=\"1\" />"
                                "</photos></rsp>";
    const char kInfo[] = "<rsp stat=\"ok\"><photo id=\"12\" secret=\"s\" server=\"2\" farm=\"1\"><title>Lake</title>"
                         "<urls><url type=\"photopage\">https://www.example/photos/12/</url></urls></photo></rsp>";
    // What each call left: empty when it stored and used nothing. Four say
    // why in the error box; the others fail silently, as for a refusal.
    const struct {
        const char* method;
        // The whole answer; each ending below decides how much of it arrives.
        std::string xml;
        bool tellsWhy;
        // Turns whatever the call left behind into text, so one comparison with an empty string
        // serves calls with quite different results.
        std::function<std::wstring()> call;
    } methods[] = {
        {"flickr.auth.getFrob", kFrob, true, [] { return AuthorizeUser(&VisitingBrowser); }},
        {"flickr.auth.getToken", kToken, true, [] { return AuthorizeUser(&VisitingBrowser); }},
        {"flickr.auth.checkToken", kToken, true, [] { return CheckToken(&VisitingBrowser) ? L"valid" : L""; }},
        {"flickr.people.getUploadStatus", kStatus, true,
         [] {
             // On failure the text itself is returned, so a half-written status would be noticed.
             std::wstring text;
             return GetUploadStatus(text) ? L"status" : text;
         }},
        {"flickr.photosets.getList", kSets, false,
         [] {
             // The call returns nothing, so both the ok flag and the list are looked at: a list
             // filled in part counts as used even when ok is false.
             PhotoSetResponse sets;
             GetPhotoSets(sets);
             return sets.ok || !sets.sets.empty() ? L"sets" : L"";
         }},
        {"flickr.interestingness.getList", kInteresting, false,
         [] {
             InterestingImageResponse list;
             GetInterestingList(list);
             return list.ok || !list.photos.empty() ? L"photos" : L"";
         }},
        {"flickr.photos.getInfo", kInfo, false,
         [] {
             // Even with ok false, any field taken from the broken answer would show up in this
             // text.
             const PhotoInfoResponse info = GetPhotoInfo(L"12");
             return info.ok ? L"ok" : info.id + info.title + info.url;
         }},
        {"flickr.photos.getInfo", kInfo, true,
         [] {
             // LookingBrowser only records the address, so an opened page is read back from
             // g_opened, which is emptied for each case.
             OpenFlickrPhotoPage(L"12", &LookingBrowser);
             return g_opened.empty() ? L"" : g_opened.back();
         }},
    };
    // Keeps everything up to "</r" of the closing tag and drops the last three bytes. kFrob has 42
    // bytes, its end tag starts at 36, and 39 are sent. All values have arrived by then, so a
    // reader that did not insist on the end would accept them.
    const auto cutBeforeTheEnd = [](const std::string& xml) { return xml.rfind("</rsp>") + 3; };
    const struct {
        const char* name;
        std::function<QV::Test::HttpReply(const std::string&)> reply;
        // The three endings are noticed in different places. Without a length, a closed connection
        // looks like a normal end and only the unfinished XML gives it away; a chunked answer
        // lacks its closing chunk; a stated length can be compared with what came, as in 39 of 42
        // bytes.
        std::function<std::wstring(const std::string&)> reason;
    } endings[] = {
        {"closed early without a length",
         [&](const std::string& xml) { return QV::Test::HttpReply{200, xml, false, Ending::Cut, cutBeforeTheEnd(xml)}; },
         [](const std::string&) { return L"The server's answer broke off or is damaged."; }},
        {"a chunked answer cut short",
         [&](const std::string& xml) {
             return QV::Test::HttpReply{200, xml, false, Ending::Cut, cutBeforeTheEnd(xml), true};
         },
         [](const std::string&) { return L"The answer broke off before its end."; }},
        {"short of its length",
         [&](const std::string& xml) { return QV::Test::HttpReply{200, xml, true, Ending::Cut, cutBeforeTheEnd(xml)}; },
         [&](const std::string& xml) {
             return L"The answer broke off after " + std::to_wstring(cutBeforeTheEnd(xml)) + L" of " +
                    std::to_wstring(xml.size()) + L" bytes.";
         }},
    };
    // Three endings times eight rows make 24 cases, each with its own service and boxes so that
    // calls and errors do not mix.
    for (const auto& ending : endings)
        for (const auto& m : methods) {
            const std::string name = std::string(ending.name) + ", " + m.method;
            QV::Test::FakeFlickrService caseService;
            g_service = &caseService;
            g_opened.clear();
            // With no script every question gets OK, which lets the authorisation get as far as
            // the token.
            ScriptedBoxes caseBoxes;
            SetAccount(kEarlierAccount);
            // The steps before the cut answer are whole.
            caseService.Answer("flickr.auth.getFrob", kFrob);
            // Comes after the whole frob answer on purpose: when the method under test is
            // flickr.auth.getFrob, this replaces it.
            caseService.AnswerReply(m.method, ending.reply(m.xml));

            EXPECT_EQ(m.call(), L"") << name;
            EXPECT_EQ(Account(), kEarlierAccount) << name;
            // The broken answer must be the last thing asked for: after a broken frob, for
            // example, no token is requested.
            EXPECT_EQ(caseService.Methods().back(), m.method) << name;
            // The authorisation questions are recorded as well, so only boxes with the error style
            // count here.
            std::vector<std::wstring> errors;
            for (const auto& box : caseBoxes.shown)
                if (box.style == 0x4010u)
                    errors.push_back(box.text);
            // Exactly one error box with the reason, or none at all for the calls that fail
            // silently.
            EXPECT_EQ(errors, m.tellsWhy ? std::vector<std::wstring>{L"Request to Flicker server failed. " +
                                                                     ending.reason(m.xml)}
                                         : std::vector<std::wstring>{})
                << name;
        }
    g_service = &service;
}

TEST_F(FlickrMethodsTest, PhotoSetsAreAskedForTheStoredUserAndPhotosAddedWithTheToken)
{
    SetAccount(kEarlierAccount);
    service.Answer("flickr.photosets.getList",
                   R"(<rsp stat="ok"><photosets><photoset id="5" secret="a"><title>Trip</title></photoset></photosets></rsp>)");
    service.Answer("flickr.photosets.addPhoto", "<rsp stat=\"ok\"></rsp>");
    PhotoSetResponse sets;
    GetPhotoSets(sets);
    ASSERT_EQ(sets.sets.size(), 1u);
    EXPECT_EQ(sets.sets[0].title, L"Trip");
    AddPhotoToSet(L"5", L"1234");

    const auto calls = service.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // The list is asked for by the stored user id and without a token, while adding a photo, which
    // changes data, sends the token.
    EXPECT_EQ(calls[0].Names(), (Names{"api_key", "method", "user_id", "api_sig"}));
    EXPECT_EQ(calls[0].Param("user_id"), "1@N01");
    EXPECT_EQ(calls[1].Names(), (Names{"api_key", "auth_token", "method", "photo_id", "photoset_id", "api_sig"}));
    EXPECT_EQ(calls[1].Param("photoset_id"), "5");
    EXPECT_EQ(calls[1].Param("photo_id"), "1234");

    // A refused list stays empty, silently.
    service.Answer("flickr.photosets.getList", QV::Test::Failure(1, "User not found"));
    // A new object, so that the set read above cannot be mistaken for a result of the refused
    // call.
    PhotoSetResponse none;
    GetPhotoSets(none);
    EXPECT_TRUE(none.sets.empty());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FlickrMethodsTest, APhotoPageOpensForAnIdHoldingSeparatorsButOnlyAsAWebPage)
{
    const struct {
        const char* name;
        std::string url;
        bool opens;
    } cases[] = {
        {"a web page", "https://www.example/photos/bees/12/", true},
        {"a file", "file:///etc/passwd", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
        // The address in the answer is all that differs between the rows; the call itself succeeds
        // each time.
        service.Answer("flickr.photos.getInfo", "<rsp stat=\"ok\"><photo id=\"12\"><urls><url type=\"photopage\">" +
                                                    c.url + "</url></urls></photo></rsp>");
        g_opened.clear();
        // The id contains "&" and "=". If it went into the query as it is, it would add a second
        // method and an extra parameter.
        OpenFlickrPhotoPage(L"12&method=flickr.auth.getFrob&x=", &LookingBrowser);
        const QV::Test::HttpRequest call = service.Calls().back();
        // The id comes back as one value, the method is still the intended one, and the list of
        // names below shows no added "x".
        EXPECT_EQ(call.Param("photo_id"), "12&method=flickr.auth.getFrob&x=") << c.name;
        EXPECT_EQ(call.Param("method"), "flickr.photos.getInfo") << c.name;
        EXPECT_EQ(call.Names(), (Names{"api_key", "method", "photo_id", "api_sig"})) << c.name;
        // An address that is not a web page is passed over without calling the browser function,
        // and the check after the loop shows that no box appears either.
        EXPECT_EQ(g_opened, c.opens ? std::vector<std::wstring>{Utf8ToWide(c.url)} : std::vector<std::wstring>{})
            << c.name;
    }
    EXPECT_TRUE(boxes.shown.empty());

    // A refused call opens nothing and says why.
    service.Answer("flickr.photos.getInfo", QV::Test::Failure(1, "Photo not found"));
    g_opened.clear();
    OpenFlickrPhotoPage(L"12", &LookingBrowser);
    EXPECT_TRUE(g_opened.empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"Request to Flicker server failed. Photo not found");
}

} // namespace
