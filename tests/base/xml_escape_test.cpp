/*
 * Compares whole escaped strings for XmlEscape and PageTextEscape. Existing entities are escaped
 * again, and characters outside ASCII pass unchanged.
 */
#include "base/xml_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlEscape, EscapesMarkupQuotesAndLineBreaks)
{
    const struct {
        const wchar_t* text;
        const wchar_t* escaped;
    } cases[] = {
        {L"x<y & z", L"x&lt;y &amp; z"},
        {L"it's", L"it&#39;s"},
        {L"a\nb", L"a&#10;b"},
        {L"\t\r>\"", L"&#9;&#13;&gt;&quot;"},
        {L"&amp;", L"&amp;amp;"},
        {L"\u00e9t\u00e9 \U0001F600 /#%?", L"\u00e9t\u00e9 \U0001F600 /#%?"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::XmlEscape(c.text), c.escaped) << c.escaped;
}

// Only opening braces become &#123;, which is enough to break a token's start; closing ones stay
// as they are.
TEST(XmlEscape, PageTextAlsoEscapesTheBracesOfTokens)
{
    EXPECT_EQ(QV::PageTextEscape(L"{{Date}} & <b>\t}"), L"&#123;&#123;Date}} &amp; &lt;b&gt;&#9;}");
}

} // namespace
