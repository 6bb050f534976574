/*
 * Checks which addresses may be requested and that a refused one fails at each step. The rule is
 * tested alone first, then its refusal text, then a request object that must report the same text
 * and deliver no data. No case opens a permitted address.
 */
#include "platform/internet_request.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace {

TEST(InternetRequest, OnlyHttpsAndPlainHttpToThisComputerArePermitted)
{
    // Scheme and host are matched without regard to case. Beginning with "127." is not enough:
    // 127.example and 127.0.0.1.example are names that may lead to another computer, so they are
    // refused.
    const struct {
        const wchar_t* address;
        bool permitted;
    } cases[] = {
        {L"https://api.example/services/rest/?a=b", true},
        {L"HTTPS://API.EXAMPLE/", true},
        {L"http://127.0.0.1:8080/services/rest/", true},
        {L"http://127.1.2.3/", true},
        {L"http://localhost:5000/x", true},
        {L"http://LOCALHOST/", true},
        {L"http://[::1]:8080/", true},
        {L"http://api.example/services/rest/", false},
        {L"http://127.example/", false},
        {L"http://127.0.0.1.example/", false},
        {L"http://10.0.0.1/", false},
        {L"http://[::2]/", false},
        {L"ftp://127.0.0.1/", false},
        {L"file:///etc/passwd", false},
        {L"api.example/services/rest/", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::Platform::IsPermittedInternetAddress(c.address), c.permitted)
            << QV::Platform::WideToUtf8(c.address);
}

TEST(InternetRequest, ARefusedAddressIsNeverRequestedAndReadsNothing)
{
    const std::wstring refusal = L"The address is not an https address (plain http reaches only this computer).";
    EXPECT_EQ(QV::Platform::InternetAddressRefusal(L"http://192.0.2.1/"), refusal);
    EXPECT_EQ(QV::Platform::InternetAddressRefusal(L""), L"There is no address to reach.");
    // An empty text means the address is permitted.
    EXPECT_EQ(QV::Platform::InternetAddressRefusal(L"https://api.example/"), L"");
    QV::Platform::InternetRequest request;
    EXPECT_FALSE(request.OpenUrl(L"http://192.0.2.1/"));
    EXPECT_EQ(request.GetFailure(), refusal);
    char byte = 0;
    // Starts at a value other than zero, so the check below proves that a failed Read resets the
    // count.
    std::size_t read = 5;
    EXPECT_FALSE(request.Read(&byte, 1, read));
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(request.GetContentLength(), 0u);
    // Posting is held to the same rule as opening, and with no request under way Write fails too.
    EXPECT_FALSE(request.SendRequest(L"http://192.0.2.1/", L"", 10));
    EXPECT_FALSE(request.Write("x", 1));
}

} // namespace
