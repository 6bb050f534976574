/*
 * Sends mail through a fake client that records the messages and answers with a chosen result, so
 * the tests look in sent for what would have gone out. The order is Load, then AddAttachment, then
 * a send; a further Load starts the attachment list afresh.
 */
#include "base/simple_mapi.h"

#include <gtest/gtest.h>

#include "base/fake_mail_client.h"
#include "base/process_globals.h"
#include "base/version.h"
#include "platform/text.h"

namespace QV {
namespace {

using Platform::MailMessage;
using Platform::MailResult;
using Test::FakeMailState;
using Sent = Test::SentMail;

TEST(CSimpleMapi, SendMailGoesToSupportWithTheAttachments)
{
    // Declared before state so that it outlives the client recording into it.
    Sent sent;
    FakeMailState state(sent, MailResult::HandedOver);
    CSimpleMapi mapi;
    ASSERT_TRUE(mapi.Load());
    Platform::IMailClient* const client = g_MailState.client.get();
    mapi.AddAttachment(L"ignored", L"/a/first.jpg");
    ASSERT_TRUE(mapi.Load()) << "a second load keeps the client and forgets the attachments";
    EXPECT_EQ(g_MailState.client.get(), client);
    // Without a shown name the last part of the path is used, here QV12.TMP. A shown name with
    // folders is cut to its last part, and a plain one is kept.
    mapi.AddAttachment(L"", L"/tmp/QV12.TMP");
    mapi.AddAttachment(L"/some/folder/SystemParameters.zip", L"/tmp/QV13.TMP");
    mapi.AddAttachment(L"shown.jpg", L"/b/c.jpg");
    mapi.AddAttachment(L"", Platform::FileNameToWide("/b/caf\xe9.jpg"));

    EXPECT_TRUE(mapi.SendMail("x11:0x2a", L"Quorvandale Bug Report", L"report"));
    ASSERT_EQ(sent.messages.size(), 1u);
    const MailMessage& message = sent.messages[0];
    EXPECT_EQ(message.recipient, kSupportAddress);
    EXPECT_EQ(message.subject, L"Quorvandale Bug Report");
    EXPECT_EQ(message.text, L"report");
    EXPECT_EQ(sent.owners[0], "x11:0x2a");
    // Four and not five: the one added before the second Load is gone.
    ASSERT_EQ(message.attachments.size(), 4u);
    EXPECT_EQ(message.attachments[0].shownName, L"QV12.TMP");
    EXPECT_EQ(message.attachments[1].shownName, L"SystemParameters.zip");
    EXPECT_EQ(message.attachments[1].path, L"/tmp/QV13.TMP");
    EXPECT_EQ(message.attachments[2].shownName, L"shown.jpg");
    EXPECT_EQ(message.attachments[3].shownName, Platform::FileNameToWide("caf\xe9.jpg"));
}

TEST(CSimpleMapi, SendDocumentsNeedsAttachmentsAndNamesNoOne)
{
    Sent sent;
    FakeMailState state(sent, MailResult::HandedOver);
    CSimpleMapi mapi;
    ASSERT_TRUE(mapi.Load());
    EXPECT_FALSE(mapi.SendDocuments(""));
    EXPECT_TRUE(sent.messages.empty()) << "nothing reaches the client without attachments";

    mapi.AddAttachment(L"", L"/a/b.jpg");
    EXPECT_TRUE(mapi.SendDocuments(""));
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(sent.messages[0].recipient, L"");
    EXPECT_EQ(sent.messages[0].subject, L"");
    EXPECT_EQ(sent.messages[0].text, L"");
}

TEST(CSimpleMapi, ResultOfTheClient)
{
    // Cancelling counts as success, since the user chose it; only Failed is reported as an error.
    const struct {
        MailResult result;
        bool expected;
    } cases[] = {{MailResult::HandedOver, true}, {MailResult::Cancelled, true}, {MailResult::Failed, false}};
    for (const auto& c : cases) {
        Sent sent;
        FakeMailState state(sent, c.result);
        CSimpleMapi mapi;
        ASSERT_TRUE(mapi.Load());
        EXPECT_EQ(mapi.SendMail("", L"s", L"t"), c.expected) << static_cast<int>(c.result);
    }
}

TEST(CSimpleMapi, NothingIsSentWithoutLoad)
{
    Sent sent;
    FakeMailState state(sent, MailResult::HandedOver);
    CSimpleMapi mapi;
    // An attachment is present, so the failure below comes from the absent Load and not from an
    // empty list.
    mapi.AddAttachment(L"", L"/a/b.jpg");
    EXPECT_FALSE(mapi.SendDocuments(""));
    EXPECT_TRUE(sent.messages.empty());
}

} // namespace
} // namespace QV
