/*
 * Pins the order, the signature and the addresses that a set of request parameters yields. The
 * fixture installs one key, one secret and two addresses as the shared service settings, and the
 * tests fill a FlickrParams and pass it to the signing and address functions. A signature depends
 * on those settings as well as on the parameters, so the hex digits expected below go with the
 * fixture's key and secret.
 */
#include "flickr/flickr_params.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flickr/flickr_service_settings.h"
#include "platform/text.h"
#include "tests/flickr/fake_flickr_service.h"
#include "tests/flickr/loopback_server.h"

namespace {

using QV::Platform::Utf8ToWide;
using QV::Platform::WideToUtf8;

// The service settings of the signature vectors below (checked with md5sum).
class FlickrParamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FlickrServiceSettings settings;
        settings.ApiKey = Utf8ToWide(QV::Test::kApiKey);
        settings.SharedSecret = Utf8ToWide(QV::Test::kSharedSecret);
        settings.ApiAddress = L"https://api.example";
        settings.WebAddress = L"https://www.example";
        SetFlickrServiceSettings(settings);
    }
    // The settings outlive the fixture, so empty ones are put back and no later test works with
    // this key.
    void TearDown() override { SetFlickrServiceSettings(FlickrServiceSettings()); }
};

// Copies the names in iteration order, so comparing the result checks the sorting as well as the
// content.
std::vector<std::wstring> NamesOf(const FlickrParams& params)
{
    std::vector<std::wstring> names;
    for (const auto& pair : params)
        names.push_back(pair.first);
    return names;
}

TEST_F(FlickrParamsTest, NamesSortByCodeUnitWhateverTheOrderOfInsertion)
{
    // MakeMethodParams brings api_key and method itself, which makes ten names with the eight
    // added here. per_page precedes perms because '_' (5F) is below 'm' (6D).
    FlickrParams params = MakeMethodParams(L"flickr.photos.getInfo");
    for (const wchar_t* name : {L"user_id", L"secret", L"photo_id", L"perms", L"per_page", L"frob", L"extras",
                                L"auth_token"})
        params[name] = L"x";
    EXPECT_EQ(NamesOf(params), (std::vector<std::wstring>{L"api_key", L"auth_token", L"extras", L"frob", L"method",
                                                           L"per_page", L"perms", L"photo_id", L"secret",
                                                           L"user_id"}));

    // Upper case before lower case, a name before its longer forms, and UTF-16's
    // order where it differs from the code points' (U+1F600 is D83D DE00).
    const struct {
        std::wstring less;
        std::wstring greater;
    } pairs[] = {
        {L"Zeta", L"alpha"}, {L"per", L"per_page"}, {L"a\U0001F600", L"a\uFFFD"}, {L"a\uD7FF", L"a\U0001F600"}};
    for (const auto& pair : pairs) {
        // Both directions are tried, since a comparison that held both ways would be no ordering.
        // Where wchar_t has 32 bits, a plain comparison puts U+1F600 above U+FFFD, while its first
        // UTF-16 unit D83D is below FFFD.
        EXPECT_TRUE(Utf16Less()(pair.less, pair.greater)) << WideToUtf8(pair.less);
        EXPECT_FALSE(Utf16Less()(pair.greater, pair.less)) << WideToUtf8(pair.less);
    }
}

TEST_F(FlickrParamsTest, AnAssignmentReplacesTheValueAndANumberIsItsDecimalText)
{
    FlickrParams params = MakeApiKeyParams();
    params[L"frob"] = L"first";
    params[L"frob"] = L"second";
    SetNumberParam(params, L"per_page", 64);
    // These are api_key, frob and per_page: the second frob replaced the first and added no entry.
    EXPECT_EQ(params.size(), 3u);
    EXPECT_EQ(params[L"frob"], L"second");
    EXPECT_EQ(params[L"per_page"], L"64");
    EXPECT_EQ(params[L"api_key"], Utf8ToWide(QV::Test::kApiKey));
}

TEST_F(FlickrParamsTest, AddressesCarryTheQueryInTheSetsOrderAndTheSignature)
{
    FlickrParams token = MakeMethodParams(L"flickr.auth.getToken");
    token[L"frob"] = L"abc";
    token[L"title"] = L"Café";
    EXPECT_EQ(SignParams(token), L"faa2938dc37616ee13e78cf9d5c6a37f");
    // api_sig comes last, outside the sorted order that would put it between api_key and frob. The
    // é goes out as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(BuildRestUrl(token), L"https://api.example/services/rest/?api_key=0123456789abcdef0123456789abcdef"
                                   L"&frob=abc&method=flickr.auth.getToken&title=Caf%C3%A9"
                                   L"&api_sig=faa2938dc37616ee13e78cf9d5c6a37f");

    FlickrParams page = MakeApiKeyParams();
    page[L"perms"] = L"write";
    page[L"frob"] = L"321";
    // The expected signature comes from SignParams itself, so this checks its place and the web
    // address, not its digits.
    EXPECT_EQ(BuildAuthorizationUrl(page), L"https://www.example/services/auth/?api_key=0123456789abcdef0123456789abcdef"
                                           L"&frob=321&perms=write&api_sig=" +
                                               SignParams(page));
    EXPECT_EQ(GetRestAddress(), L"https://api.example/services/rest");
}

TEST_F(FlickrParamsTest, TheSignatureIsThirtyTwoLowerCaseDigitsWithLeadingZeros)
{
    EXPECT_EQ(SignParams(MakeMethodParams(L"flickr.auth.getFrob")), L"603b379eea73389486bf5b632bd19a39");
    FlickrParams params = MakeApiKeyParams();
    params[L"frob"] = L"321";
    // The first byte is 00, so printing bytes without padding would give fewer than 32 digits.
    EXPECT_EQ(SignParams(params), L"004135f091e4f1f4a038d6590cc7b585");
}

TEST_F(FlickrParamsTest, AnEmptyValueSignsItsNameAlone)
{
    FlickrParams withEmpty = MakeMethodParams(L"flickr.auth.getFrob");
    withEmpty[L"empty"] = L"";
    // "api_key<key>empty" + "method..." signs as "api_key<key>" + "emptymethod...".
    FlickrParams merged = MakeApiKeyParams();
    merged[L"api_key"] += L"empty";
    merged[L"method"] = L"flickr.auth.getFrob";
    // Names and values are joined without separators, so moving "empty" from a name to the end of
    // the key's value leaves the signed text unchanged. Skipping the empty parameter would make
    // the two signatures differ.
    EXPECT_EQ(SignParams(withEmpty), SignParams(merged));
    EXPECT_NE(BuildQueryText(withEmpty).find(L"&empty=&method="), std::wstring::npos);
}

TEST_F(FlickrParamsTest, ValuesArePercentEncodedInTheAddressButSignedAsTheyAre)
{
    const struct {
        std::wstring value;
        std::wstring encoded;
    } cases[] = {
        {L"two words", L"two%20words"},
        {L"rock&roll=fun", L"rock%26roll%3Dfun"},
        {L"a/b?c#d+e%", L"a%2Fb%3Fc%23d%2Be%25"},
        {L"Zoë ☃", L"Zo%C3%AB%20%E2%98%83"},
        {L"-._~AZaz09", L"-._~AZaz09"},
    };
    // A space becomes %20 and a plus %2B, so the two stay distinct. Characters beyond ASCII are
    // encoded byte by byte from UTF-8, and the last row holds characters that stay as they are.
    for (const auto& c : cases) {
        FlickrParams params;
        params[L"title"] = c.value;
        EXPECT_EQ(BuildQueryText(params), L"title=" + c.encoded) << WideToUtf8(c.value);
        const auto pairs = QV::Test::SplitQuery(WideToUtf8(BuildQueryText(params)));
        // An & left bare in the value would give a second pair. The size is asserted, not just
        // expected, because the next line indexes the first pair.
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_EQ(pairs[0].second, WideToUtf8(c.value));
    }
}

} // namespace
