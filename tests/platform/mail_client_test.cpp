/*
 * Checks both ways a message leaves the program: as arguments to an xdg-email helper, and as a
 * ComposeEmail call to the desktop portal. For the first, a shell script takes the helper's place
 * and leaves its arguments in a file that the test reads back once Send returns. For the second, a
 * fake service on a private session bus records the call and its attached files, then sends the
 * response that decides the result. The FindMailClient tests cover the choice between the two,
 * which depends on the bus and on PATH.
 */
#include "platform/mail_client.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_fixtures.h"
#include "base/scoped_env.h"
#include "tests/platform/private_session_bus.h"
#include "support/test_labels.h"

namespace QV::Platform {
namespace {

using Test::ReadText;
using Test::TempFolder;
using Test::WriteText;

// A stand-in for xdg-email that records its arguments, one per NUL-ended
// field, and exits with `exitCode`.
std::string MakeFakeXdgEmail(const TempFolder& folder, int exitCode)
{
    const std::string program = folder.Native("xdg-email");
    // The script writes beside itself, as "$0.args", so a test finds the record from the program's
    // path alone. NUL ends the fields because an argument can hold spaces, quotes or newlines but
    // no NUL.
    WriteText(program, "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args\"\nexit " + std::to_string(exitCode) + "\n");
    ::chmod(program.c_str(), 0755);
    return program;
}

std::vector<std::string> RecordedArguments(const std::string& program)
{
    std::vector<std::string> arguments;
    const std::string text = ReadText(program + ".args");
    // Each field runs up to its NUL and the next starts one past it: in "--utf8\0--subject\0" the
    // first ends at 6 and the second starts at 7. Empty arguments are kept; text after the last
    // NUL would be dropped.
    for (size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(text.substr(start, end - start));
    return arguments;
}

TEST(XdgEmailArguments, EveryValueIsOneArgumentBehindItsOption)
{
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* name;
        MailMessage message;
        std::vector<std::string> expected;
    };
    // A relative path is expected with the current folder in front, so that "-rf.jpg" cannot be
    // taken for an option. Shell characters stay as they are, since no shell parses these
    // arguments, and empty fields add no option.
    const Case cases[] = {
        {"documents only",
         {{}, {}, {}, {{L"/pics/my holiday.jpg", L""}, {L"/pics/\"quoted\" 'name'.jpg", L""}}},
         {"xdg-email", "--utf8", "--attach", "/pics/my holiday.jpg", "--attach", "/pics/\"quoted\" 'name'.jpg"}},
        {"leading dash and relative path",
         {{}, {}, {}, {{L"-rf.jpg", L""}}},
         {"xdg-email", "--utf8", "--attach", cwd + "/-rf.jpg"}},
        {"report",
         {L"support@example.org", L"Bug; $(rm -rf ~)", L"--- Report\n\"text\"", {}},
         {"xdg-email", "--utf8", "--subject", "Bug; $(rm -rf ~)", "--body", "--- Report\n\"text\"", "--to",
          "support@example.org"}},
        {"non-ASCII", {{}, L"\u00c4rger", {}, {}}, {"xdg-email", "--utf8", "--subject", "\xc3\x84rger"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XdgEmailArguments("xdg-email", c.message), c.expected) << c.name;
}

TEST(XdgEmailClient, OddFileNamesReachTheHelperIntact)
{
    TempFolder folder;
    // Besides quotes and shell characters the name holds the byte 0xff, which is not valid UTF-8,
    // so it must survive the way to wide text and back unchanged.
    const std::string oddName = "-a \"b\" 'c' $d;e\xff.jpg";
    WriteText(folder.path / oddName, "image");
    const std::string program = MakeFakeXdgEmail(folder, 0);

    const MailMessage message{L"", L"Subject", L"", {{folder.Wide(oddName), L""}}};
    EXPECT_EQ(MakeXdgEmailClient(program)->Send(message, ""), MailResult::HandedOver);
    const std::vector<std::string> expected{"--utf8", "--subject", "Subject", "--attach", folder.Native(oddName)};
    EXPECT_EQ(RecordedArguments(program), expected);
}

TEST(XdgEmailClient, TheHelperStartsWithSigpipesDefaultAction)
{
    // As in the program, where the toolkit ignores SIGPIPE.
    struct IgnoredSigpipe {
        // An ignored signal stays ignored across exec, so the helper would inherit this unless the
        // client resets it. The destructor restores the old action even when an ASSERT leaves the
        // test early.
        IgnoredSigpipe() : previous(::signal(SIGPIPE, SIG_IGN)) {}
        ~IgnoredSigpipe() { ::signal(SIGPIPE, previous); }
        sighandler_t previous;
    } ignored;
    TempFolder folder;
    const std::string program = folder.Native("xdg-email");
    // $$ is the shell's own process, so the line shows what the helper was started with. The
    // script ends with grep's exit status, which is 0 when the line is found.
    WriteText(program, "#!/bin/sh\ngrep '^SigIgn:' /proc/$$/status > \"$0.ignored\"\n");
    ::chmod(program.c_str(), 0755);

    ASSERT_EQ(MakeXdgEmailClient(program)->Send({L"", L"Subject", L"", {}}, ""), MailResult::HandedOver);
    const std::string line = ReadText(program + ".ignored");
    ASSERT_EQ(line.rfind("SigIgn:", 0), 0u) << line;
    const unsigned long long ignoredMask = std::stoull(line.substr(7), nullptr, 16);
    // Signal n has bit n - 1 in the mask: SIGPIPE is 13 on Linux, so its bit is 0x1000.
    EXPECT_EQ(ignoredMask & (1ull << (SIGPIPE - 1)), 0u) << line;
}

TEST(XdgEmailClient, AnAttachmentGoesUnderItsShownName)
{
    TempFolder folder;
    QV::Test::TempPathOverride temp(folder.path);
    WriteText(folder.path / "QV1234.TMP", "zip bytes");
    const std::string program = MakeFakeXdgEmail(folder, 0);

    const MailMessage message{L"", L"", L"", {{folder.Wide("QV1234.TMP"), L"SystemParameters.zip"}}};
    ASSERT_EQ(MakeXdgEmailClient(program)->Send(message, ""), MailResult::HandedOver);
    const auto arguments = RecordedArguments(program);
    // The three are --utf8, --attach and the path, which is therefore at index 2.
    ASSERT_EQ(arguments.size(), 3u);
    const std::filesystem::path attached = arguments[2];
    EXPECT_EQ(attached.filename(), "SystemParameters.zip");
    // In a folder of its own inside the process's private one, which goes
    // when the process ends (platform/process_temp_folder.h).
    const std::filesystem::path process = attached.parent_path().parent_path();
    EXPECT_EQ(process.parent_path(), folder.path);
    EXPECT_EQ(process.filename().string().rfind("qvmail-" + std::to_string(::getpid()) + "-", 0), 0u);
    EXPECT_EQ(ReadText(attached), "zip bytes");
}

TEST(XdgEmailClient, FailuresAreNotHandedOverAndSayWhy)
{
    TempFolder folder;
    QV::Test::TempPathOverride temp(folder.path);
    const MailMessage message{L"", L"Subject", L"", {}};
    // This attachment has a shown name but no file behind it. Its case uses a helper that exits
    // with 0, so the failure must come from preparing the file.
    const MailMessage missingFile{L"", L"", L"", {{folder.Wide("gone.jpg"), L"shown.jpg"}}};
    // Exit codes run from 0 to 255, so -1 cannot be mistaken for one.
    constexpr int kNoHelper = -1;
    const struct {
        const char* name;
        int exitCode;
        const MailMessage& message;
        std::wstring reason;
    } cases[] = {
        {"no mail program set up (as Debian's xdg-email without one)", 3, message,
         L"No mail program is set up on this computer: xdg-email found none to hand the message to."},
        {"the client would not start", 4, message, L"The mail program could not be started."},
        {"no xdg-email", kNoHelper, message,
         L"xdg-email, which hands the message to the mail program, cannot be started: No such file or directory"},
        {"an attachment gone", 0, missingFile, L"The files to attach cannot be read or prepared for the mail program."},
        {"handed over", 0, message, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto client =
            MakeXdgEmailClient(c.exitCode == kNoHelper ? folder.Native("missing") : MakeFakeXdgEmail(folder, c.exitCode));
        EXPECT_EQ(client->Send(c.message, ""), c.reason.empty() ? MailResult::HandedOver : MailResult::Failed);
        EXPECT_EQ(client->GetFailureReason(), c.reason);
    }
}

using Test::PrivateSessionBus;

// What the portal received in one ComposeEmail call.
struct PortalCall {
    std::string parentWindow, address, subject, body;
    std::vector<std::string> attachmentNames, attachmentContents;
};

// A stand-in for the desktop portal's e-mail interface on its own thread and
// connection: records each call and answers with `responseCode`. The calls are
// recorded on the service's thread and read on the test's, under a lock: the
// reply over the bus orders them, but through a socket no race checker sees.
class FakePortal {
public:
    FakePortal(const std::string& address, guint32 responseCode)
        : m_responseCode(responseCode),
          m_service(address, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kXml,
                    [this](GDBusConnection* bus, const gchar* sender, const gchar*, GVariant* parameters,
                           GDBusMethodInvocation* invocation) { OnComposeEmail(bus, sender, parameters, invocation); },
                    [] { return g_variant_new_uint32(4); })
    {
    }

    // Returns a copy, so the caller can go through it without holding the lock.
    std::vector<PortalCall> Calls() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }

private:
    static constexpr const char* kXml =
        "<node><interface name='org.freedesktop.portal.Email'>"
        "<method name='ComposeEmail'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/>"
        "<arg type='o' direction='out'/></method>"
        "<property name='version' type='u' access='read'/></interface></node>";

    static std::string Text(GVariant* options, const char* key)
    {
        // "&s" borrows the string from the dictionary; the return value copies it, so it outlives
        // `options`. A missing key, or a value that is not a string, gives "".
        const gchar* value = nullptr;
        return g_variant_lookup(options, key, "&s", &value) ? value : "";
    }

    void OnComposeEmail(GDBusConnection* bus, const gchar* sender, GVariant* parameters, GDBusMethodInvocation* invocation)
    {
        const gchar* parent = nullptr;
        GVariant* options = nullptr;
        // `parent` is borrowed from `parameters`, while "@a{sv}" gives a reference of its own that
        // has to be released below.
        g_variant_get(parameters, "(&s@a{sv})", &parent, &options);
        PortalCall call{parent, Text(options, "address"), Text(options, "subject"), Text(options, "body"), {}, {}};
        GUnixFDList* files = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
        // The handles are not descriptors but indexes into the list of descriptors sent with the
        // message. The result is null when the message has no attachments.
        GVariant* handles = g_variant_lookup_value(options, "attachment_fds", G_VARIANT_TYPE("ah"));
        for (gsize i = 0; handles != nullptr && i < g_variant_n_children(handles); ++i) {
            gint32 index = 0;
            g_variant_get_child(handles, i, "h", &index);
            // The list hands out a duplicate, which the caller has to close.
            const int fd = g_unix_fd_list_get(files, index, nullptr);
            // The link names the file that was really opened, so this is the name a portal would
            // see, not one the client merely claims. The contents are then read through that path,
            // so the file must still exist during the call.
            const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
            call.attachmentNames.push_back(path.filename().string());
            call.attachmentContents.push_back(Test::ReadText(path));
            ::close(fd);
        }
        if (handles != nullptr)
            g_variant_unref(handles);
        const std::string token = Text(options, "handle_token");
        g_variant_unref(options);
        {
            // The call is recorded before the reply goes out, so it is there once Send has its
            // answer.
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back(call);
        }

        // The request path holds the caller's unique name without its colon and with dots as
        // underscores: ":1.42" becomes "1_42".
        std::string name = sender + 1;
        for (char& c : name)
            if (c == '.')
                c = '_';
        const std::string request = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
        // The method reply carries just the request's path; the outcome follows in this signal,
        // sent from the same path and to the caller alone.
        g_dbus_connection_emit_signal(bus, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                      g_variant_new("(u@a{sv})", m_responseCode,
                                                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                                      nullptr);
    }

    guint32 m_responseCode;
    mutable std::mutex m_lock;
    std::vector<PortalCall> m_calls;
    // Last: it starts serving once the rest is made, and stops first.
    Test::FakeBusService m_service;
};

QV_SUITE_STARTS_THREADS(FindMailClient);

TEST(FindMailClient, ThePortalGetsTheMessageAndItsFiles)
{
    // GLib reads the temporary folder once per process: start the bus before
    // pointing $TMPDIR at a folder that this test removes.
    PrivateSessionBus session;
    TempFolder folder;
    QV::Test::TempPathOverride temp(folder.path);
    WriteText(folder.path / "QV1.TMP", "zip bytes");
    WriteText(folder.path / "b c.jpg", "image");
    const MailMessage message{L"support@example.org", L"Quorvandale Crash Report", L"--- report ä",
                              {{folder.Wide("QV1.TMP"), L"SystemParameters.zip"}, {folder.Wide("b c.jpg"), L""}}};
    const struct {
        guint32 response;
        MailResult expected;
    } cases[] = {{0, MailResult::HandedOver}, {1, MailResult::Cancelled}, {2, MailResult::Failed}};
    for (const auto& c : cases) {
        // A new portal for each response code starts with no calls, so exactly one is expected per
        // round. It must be serving before FindMailClient looks for it.
        FakePortal portal(session.Address(), c.response);
        const auto client = FindMailClient();
        ASSERT_NE(client, nullptr);
        EXPECT_EQ(client->Send(message, "x11:2a"), c.expected) << c.response;
        const std::vector<PortalCall> calls = portal.Calls();
        ASSERT_EQ(calls.size(), 1u);
        const PortalCall& call = calls[0];
        EXPECT_EQ(call.parentWindow, "x11:2a");
        EXPECT_EQ(call.address, "support@example.org");
        EXPECT_EQ(call.subject, "Quorvandale Crash Report");
        EXPECT_EQ(call.body, "--- report \xc3\xa4");
        // The first file goes under its shown name; the second has none and keeps its own.
        EXPECT_EQ(call.attachmentNames, (std::vector<std::string>{"SystemParameters.zip", "b c.jpg"}));
        EXPECT_EQ(call.attachmentContents, (std::vector<std::string>{"zip bytes", "image"}));
    }
}

TEST(FindMailClient, WithoutThePortalXdgEmailOnThePath)
{
    TempFolder folder;
    PrivateSessionBus session;
    std::unique_ptr<IMailClient> client;
    const std::string program = folder.Native("xdg-email");
    {
        // PATH holds nothing but the test's folder, so an installed xdg-email cannot be found. It
        // is restored before Send runs, so the client must have kept the full path of the program
        // it found.
        QV::Test::ScopedEnv path("PATH", folder.Native(""));
        EXPECT_EQ(FindMailClient(), nullptr);
        MakeFakeXdgEmail(folder, 0);
        client = FindMailClient();
    }
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Send({L"", L"Subject", L"", {}}, ""), MailResult::HandedOver);
    EXPECT_EQ(RecordedArguments(program), (std::vector<std::string>{"--utf8", "--subject", "Subject"}));
}

} // namespace
} // namespace QV::Platform
