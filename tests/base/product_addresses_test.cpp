// The product's addresses as installed settings: read from the settings key
// over the placeholders, and the bug report mailed to the address installed.
#include "base/product_addresses.h"

#include <gtest/gtest.h>

#include "base/application.h"
#include "base/fake_mail_client.h"
#include "base/file_fixtures.h"
#include "base/property_archive_registry.h"
#include "base/scoped_env.h"
#include "base/simple_mapi.h"

namespace {

// Gives each test a configuration folder of its own, so what one test installs is not seen by the
// next and the user's own settings stay untouched.
class ProductAddressesTest : public ::testing::Test {
protected:
    // The addresses in use outlive the fixture, so the defaults are put back for whichever test
    // runs next.
    ~ProductAddressesTest() override { QV::SetProductAddresses({}); }

    // Writes the given names and values into the "Addresses" section of the settings. A failed
    // assertion here leaves only this function; the calling test goes on.
    void Install(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> values)
    {
        CPropertyArchiveRegistry archive(Application::GetSettingsKey(), true);
        ASSERT_TRUE(archive.StartWriteSection(L"Addresses"));
        for (const auto& [name, value] : values)
            archive.WriteString(name, value);
        archive.EndWriteSection();
    }

    // Must be declared before configHome, whose initializer reads its path.
    QV::Test::TempFolder folder;
    QV::Test::ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path.string()};
};

TEST_F(ProductAddressesTest, InstalledValuesReplaceThePlaceholdersOneByOne)
{
    // Nothing is installed yet, so loading yields the defaults.
    EXPECT_EQ(QV::ProductAddresses::Load(), QV::ProductAddresses{});
    EXPECT_EQ(QV::ProductAddresses{}.HomePage, QV::kWebSite);
    EXPECT_EQ(QV::ProductAddresses{}.Support, QV::kSupportAddress);

    Install({{L"HomePage", L"https://example.org/viewer/"}, {L"SupportAddress", L""}});
    const QV::ProductAddresses read = QV::ProductAddresses::Load();
    EXPECT_EQ(read.HomePage, L"https://example.org/viewer/");
    EXPECT_EQ(read.Support, QV::kSupportAddress) << "an empty value keeps the placeholder";
}

TEST_F(ProductAddressesTest, TheBugReportGoesToTheInstalledAddress)
{
    Install({{L"SupportAddress", L"bugs@example.org"}});
    // Load() only returns the addresses; they have to be set before the mail is sent, as SendMail
    // is not told the recipient here.
    QV::SetProductAddresses(QV::ProductAddresses::Load());
    QV::Test::SentMail sent;
    QV::Test::FakeMailState state(sent, QV::Platform::MailResult::HandedOver);
    QV::CSimpleMapi mapi;
    ASSERT_TRUE(mapi.Load());
    EXPECT_TRUE(mapi.SendMail("", L"Quorvandale Bug Report", L"report"));
    ASSERT_EQ(sent.messages.size(), 1u);
    EXPECT_EQ(sent.messages[0].recipient, L"bugs@example.org");
}

} // namespace
