/*
 * Feeds XML answers of the photo service through XmlParser into the answer type of each method and
 * checks the fields that come out. Two results are kept apart: Parse tells whether the document
 * was read to its end without error, and the answer's ok tells whether the service agreed.
 * PieceStream sets how many bytes each read yields, so texts, names and entities can be cut at any
 * byte.
 */
#include "flickr/xml_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/flickr/piece_stream.h"

namespace {

using QV::Test::PieceStream;

// The parser fills the caller's answer, which can be inspected after the stream and the parser are
// gone. With the default piece size a document of these tests arrives in a single read.
template <class T>
bool ParseInto(T& answer, const std::string& xml, std::size_t piece = 65536)
{
    PieceStream stream(xml, piece);
    return XmlParser<T>(answer).Parse(stream);
}

// Holds the cases that are easy to get wrong: entities inside texts, tags whose raw attribute
// differs from their text, and two urls told apart only by a type written in mixed case.
const char kPhotoInfo[] = R"(<?xml version="1.0" encoding="utf-8" ?>
<rsp stat="ok">
<photo id="2733" secret="123456" server="12" farm="3" originalsecret="1bc09ce34a" originalformat="png">
  <owner nsid="12037949754@N01" username="Bees" />
  <title>orford &amp; castle</title>
  <description>hello! &lt;b&gt;bold&lt;/b&gt; line</description>
  <tags>
    <tag id="1" author="12037949754@N01" raw="woo yay">wooyay</tag>
    <tag id="2" author="12037949754@N01" raw="hoopla">hoo&amp;pla</tag>
    <tag id="3" author="12037949754@N01" raw="three">three</tag>
  </tags>
  <urls>
    <url type="photostream">https://www.example/photos/bees/</url>
    <url type="PhotoPage">https://www.example/photos/bees/2733/</url>
  </urls>
</photo>
</rsp>
)";

TEST(XmlParser, ReadsTheFrobOfAnOkAnswerAndTheCodeAndMessageOfARefusal)
{
    FrobResponse frob;
    EXPECT_TRUE(ParseInto(frob, "<rsp stat=\"ok\"><frob>746563215463214621</frob></rsp>"));
    EXPECT_TRUE(frob.ok);
    EXPECT_EQ(frob.frob, L"746563215463214621");

    FrobResponse refused;
    // A refusal is still a well-formed document, so Parse returns true and only ok turns false.
    EXPECT_TRUE(ParseInto(refused, "<rsp stat=\"fail\"><err code=\"98\" msg=\"Invalid auth token\" /></rsp>"));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.code, 98);
    EXPECT_EQ(refused.message, L"Invalid auth token");
    EXPECT_TRUE(refused.frob.empty());
}

TEST(XmlParser, NamesAndTheOkStatusMatchInAnyCase)
{
    // XML itself wants start and end tags to agree in case, so each document is consistent within
    // itself and only the comparison with the expected names has to ignore case.
    const char* documents[] = {
        "<RSP STAT=\"OK\"><FROB>f</FROB></RSP>",
        "<Rsp Stat=\"Ok\"><Frob>f</Frob></Rsp>",
        "<rsp stat=\"oK\"><frob>f</frob></rsp>",
    };
    for (const char* document : documents) {
        FrobResponse answer;
        EXPECT_TRUE(ParseInto(answer, document)) << document;
        EXPECT_TRUE(answer.ok) << document;
        EXPECT_EQ(answer.frob, L"f") << document;
    }
}

TEST(XmlParser, ADocumentFedOneByteAtATimeKeepsEveryTextWhole)
{
    const std::string token = R"(<rsp stat="ok"><auth><token>45-76598454353455</token><perms>write</perms>
<user nsid="12037949754@N01" username="Bees" fullname="Cal H" /></auth></rsp>)";
    TokenResponse answer;
    PieceStream stream(token, 1);
    EXPECT_TRUE(XmlParser<TokenResponse>(answer).Parse(stream));
    // One byte per read needs as many reads as the document has bytes, and one more that returns
    // nothing to mark the end. The count therefore has to exceed the size.
    EXPECT_GT(stream.reads, static_cast<int>(token.size()));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.token, L"45-76598454353455");
    EXPECT_EQ(answer.perms, L"write");
    EXPECT_EQ(answer.nsid, L"12037949754@N01");
    EXPECT_EQ(answer.username, L"Bees");
    EXPECT_EQ(answer.fullname, L"Cal H");

    PhotoInfoResponse info;
    // The title and the second tag contain &amp;, which here arrives over five reads, and the
    // parser may report such a text in several parts. They have to be joined without loss and
    // without an extra separator.
    ASSERT_TRUE(ParseInto(info, kPhotoInfo, 1));
    EXPECT_EQ(info.title, L"orford & castle");
    EXPECT_EQ(info.tags, L"wooyay;hoo&pla;three");
}

TEST(XmlParser, PhotoInfoJoinsTagsAndTakesOnlyThePhotoPageUrl)
{
    PhotoInfoResponse info;
    ASSERT_TRUE(ParseInto(info, kPhotoInfo));
    EXPECT_TRUE(info.ok);
    EXPECT_EQ(info.id, L"2733");
    EXPECT_EQ(info.secret, L"123456");
    EXPECT_EQ(info.server, L"12");
    EXPECT_EQ(info.farm, L"3");
    EXPECT_EQ(info.originalsecret, L"1bc09ce34a");
    // The tags come from the element texts, not from the raw attributes: the first is wooyay, not
    // "woo yay". The semicolon stands only between tags.
    EXPECT_EQ(info.tags, L"wooyay;hoo&pla;three");
    EXPECT_EQ(info.description, L"hello! <b>bold</b> line");
    EXPECT_EQ(info.url, L"https://www.example/photos/bees/2733/");

    // With no tags and only a photostream url, both fields stay empty instead of taking the wrong
    // url.
    PhotoInfoResponse plain;
    ASSERT_TRUE(ParseInto(plain, "<rsp stat=\"ok\"><photo id=\"1\"><title>t</title><urls>"
                                 "<url type=\"photostream\">https://www.example/photos/x/</url></urls></photo></rsp>"));
    EXPECT_TRUE(plain.tags.empty());
    EXPECT_TRUE(plain.url.empty());
}

TEST(XmlParser, InterestingPhotosTakeTheirAttributesAndFlagsAboveZero)
{
    InterestingImageResponse answer;
    ASSERT_TRUE(ParseInto(answer, R"(<rsp stat="ok"><photos page="1" pages="1" perpage="64" total="4">
<photo id="1" owner="o1" secret="s1" server="10" title="A &#x263A;" farm="5" originalformat="jpg" ispublic="0" isfriend="1" isfamily="2" />
<photo ID="2" ispublic="1" />
<photo id="3" ispublic="2" />
<photo id="4" />
</photos></rsp>)"));
    ASSERT_EQ(answer.photos.size(), 4u);
    const FlickrPhoto& first = answer.photos[0];
    EXPECT_EQ(first.id, L"1");
    EXPECT_EQ(first.owner, L"o1");
    EXPECT_EQ(first.secret, L"s1");
    EXPECT_EQ(first.server, L"10");
    EXPECT_EQ(first.title, L"A \u263A");
    EXPECT_EQ(first.farm, L"5");
    EXPECT_EQ(first.originalformat, L"jpg");
    EXPECT_FALSE(first.ispublic);
    EXPECT_TRUE(first.isfriend);
    EXPECT_TRUE(first.isfamily);
    // The second photo writes its attribute as ID, so attribute names are matched in any case as
    // well.
    EXPECT_EQ(answer.photos[1].id, L"2");
    // In order, the values are 0, 1, 2 and a missing attribute: anything above zero counts as set,
    // and a missing flag counts as not set.
    const bool expectedPublic[] = {false, true, true, false};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(answer.photos[i].ispublic, expectedPublic[i]) << "photo " << i;
}

TEST(XmlParser, APhotoSetWithoutSecretKeepsTheSecretOfTheSetBefore)
{
    PhotoSetResponse answer;
    ASSERT_TRUE(ParseInto(answer, R"(<rsp stat="ok"><photosets>
<photoset id="5" primary="2483" secret="abcdef" server="8" photos="4"><title>Test</title><description>foo</description></photoset>
<photoset id="4" primary="1234" server="9" photos="7"><title>Two &amp; more</title></photoset>
</photosets></rsp>)"));
    ASSERT_EQ(answer.sets.size(), 2u);
    EXPECT_EQ(answer.sets[0].id, L"5");
    EXPECT_EQ(answer.sets[0].title, L"Test");
    EXPECT_EQ(answer.sets[0].description, L"foo");
    EXPECT_EQ(answer.sets[1].id, L"4");
    EXPECT_EQ(answer.sets[1].primary, L"1234");
    // The second set has no secret attribute and shows the first set's abcdef. Its missing
    // description stays empty below, so the first set's foo is not carried over in the same way.
    EXPECT_EQ(answer.sets[1].secret, L"abcdef");
    EXPECT_EQ(answer.sets[1].photos, L"7");
    EXPECT_EQ(answer.sets[1].title, L"Two & more");
    EXPECT_TRUE(answer.sets[1].description.empty());
}

TEST(XmlParser, UploadStatusAndUploadAnswersReadTheirValues)
{
    UploadStatusResponse status;
    ASSERT_TRUE(ParseInto(status, R"(<rsp stat="ok"><user id="12037949754@N01" ispro="1">
<username>Bees</username><bandwidth max="10485760" used="2621440" /><filesize max="5242880" /></user></rsp>)"));
    EXPECT_EQ(status.username, L"Bees");
    EXPECT_EQ(status.bandwidthMax, 10485760);
    EXPECT_EQ(status.bandwidthUsed, 2621440);
    EXPECT_EQ(status.filesizeMax, 5242880);

    UploadResponse upload;
    // The line breaks between the elements must not end up in either id.
    ASSERT_TRUE(ParseInto(upload, "<rsp stat=\"ok\">\n<photoid>1234</photoid>\n<ticketid>77</ticketid></rsp>"));
    EXPECT_TRUE(upload.ok);
    EXPECT_EQ(upload.photoid, L"1234");
    EXPECT_EQ(upload.ticketid, L"77");
}

TEST(XmlParser, EmptyAndBrokenAnswersFailWithThePlaceOfTheError)
{
    // An "ok" seen before the break is no yes.
    const struct {
        const char* name;
        std::string xml;
        // Lines count from 1 and columns from 0. In the truncated case the column is the full
        // length, 15 for the rsp tag, 6 for the frob tag and 2 for the digits, which makes 23. The
        // cut end tag is reported where it begins, at 30. The mismatched one is reported at its
        // name, after 22 characters of err tag and the two of the end tag's opening.
        const wchar_t* error;
    } cases[] = {
        {"empty", "", L"Parse error at line 1, column 0\n"},
        {"truncated", "<rsp stat=\"ok\"><frob>12", L"Parse error at line 1, column 23\n"},
        {"cut in the root's end", "<rsp stat=\"ok\"><frob>12</frob></rs", L"Parse error at line 1, column 30\n"},
        {"mismatched", "<rsp stat=\"fail\">\n<err code=\"1\" msg=\"m\"></rsp>", L"Parse error at line 2, column 24\n"},
    };
    for (const auto& c : cases) {
        FrobResponse answer;
        // Seven bytes a read spread the longer documents over several reads, so the reported place
        // has to be counted from the start of the document and not from the start of the last
        // piece.
        PieceStream stream(c.xml, 7);
        XmlParser<FrobResponse> parser(answer);
        EXPECT_FALSE(parser.Parse(stream)) << c.name;
        EXPECT_FALSE(answer.ok) << c.name;
        EXPECT_EQ(parser.GetErrorText(), c.error) << c.name;
    }
}

} // namespace
