#include "platform/mail_client.h"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "platform/file_handle.h"
#include "platform/glib_holders.h"
#include "platform/process_temp_folder.h"
#include "platform/text.h"

extern char** environ;

namespace QV::Platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderPrefix = "qvmail-";
constexpr const wchar_t* kUnpreparedText = L"The files to attach cannot be read or prepared for the mail program.";
constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kEmailInterface = "org.freedesktop.portal.Email";
constexpr int kPortalProbeTimeoutMs = 10'000;
// The portal answers once the client has the message, or the user has dismissed
// the desktop's choice of client.
constexpr auto kPortalResponseTimeout = std::chrono::minutes(5);
// xdg-email ends once the client has the message, unless it runs the client in
// the foreground: a helper still running after this has handed the message over.
constexpr auto kHelperExitTimeout = std::chrono::seconds(10);

// The last path component, or empty when it cannot name a file.
std::string SafeFileName(const std::wstring& name)
{
    const std::string leaf = fs::path(WideToFileName(name)).filename().string();
    return leaf == "." || leaf == ".." ? std::string() : leaf;
}

// A new folder for one message's files inside the process's private folder:
// the client may read the files after the send has returned, even after this
// process has ended, so they stay (platform/process_temp_folder.h).
std::optional<fs::path> MakePrivateFolder()
{
    const std::wstring process = ProcessTempFolder(kFolderPrefix);
    if (process.empty())
        return std::nullopt;
    std::string pattern = WideToFileName(process) + "/XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    return fs::path(pattern);
}

// The files to hand over, as absolute paths: an attachment whose shown name
// differs from its file's name goes as a link or copy under the shown name.
std::optional<MailMessage> WithFilesUnderShownNames(const MailMessage& message)
{
    MailMessage prepared = message;
    std::optional<fs::path> folder;
    for (auto& attachment : prepared.attachments) {
        std::error_code error;
        const fs::path path = fs::absolute(fs::path(WideToFileName(attachment.path)), error);
        if (error)
            return std::nullopt;
        attachment.path = FileNameToWide(path.string());
        const std::string shown = SafeFileName(attachment.shownName);
        if (shown.empty() || shown == path.filename().string())
            continue;
        if (!folder && !(folder = MakePrivateFolder()))
            return std::nullopt;
        const fs::path named = *folder / shown;
        if (::link(path.c_str(), named.c_str()) != 0 &&
            !CopyFile(attachment.path, FileNameToWide(named.string())))
            return std::nullopt;
        attachment.path = FileNameToWide(named.string());
    }
    return prepared;
}

// xdg-email

// What xdg-email's exit status means, as its manual lists them.
std::wstring XdgEmailFailure(int status)
{
    if (!WIFEXITED(status))
        return L"xdg-email, which hands the message to the mail program, was stopped before it finished.";
    switch (WEXITSTATUS(status)) {
    case 1:
        return L"xdg-email, which hands the message to the mail program, did not understand the request.";
    case 2:
        return L"One of the files to attach does not exist.";
    case 3:
        return L"No mail program is set up on this computer: xdg-email found none to hand the message to.";
    case 4:
        return L"The mail program could not be started.";
    case 5:
        return L"One of the files to attach cannot be read.";
    default:
        return L"xdg-email, which hands the message to the mail program, ended with the error code " +
               std::to_wstring(WEXITSTATUS(status)) + L".";
    }
}

// posix_spawn attributes that give the child SIGPIPE's default action.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&m_attributes);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        ::posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

class XdgEmailClient : public IMailClient {
public:
    explicit XdgEmailClient(std::string program) : m_program(std::move(program)) {}

    MailResult Send(const MailMessage& message, const std::string&) override
    {
        m_failure.clear();
        const auto prepared = WithFilesUnderShownNames(message);
        if (!prepared) {
            m_failure = kUnpreparedText;
            return MailResult::Failed;
        }
        return Run(XdgEmailArguments(m_program, *prepared));
    }

    std::wstring GetFailureReason() const override { return m_failure; }

private:
    MailResult Run(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // The toolkit ignores SIGPIPE in this process, and an ignored signal
        // stays ignored across exec: the helper's shell pipelines would go on
        // writing into closed pipes. It starts with the default action.
        SpawnAttributes attributes;
        pid_t child = 0;
        if (const int error =
                ::posix_spawn(&child, m_program.c_str(), nullptr, attributes.Get(), argv.data(), environ);
            error != 0) {
            m_failure = L"xdg-email, which hands the message to the mail program, cannot be started: " +
                        SystemErrorText(error);
            return MailResult::Failed;
        }
        const auto deadline = std::chrono::steady_clock::now() + kHelperExitTimeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            const pid_t done = ::waitpid(child, &status, WNOHANG);
            if (done == child) {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    return MailResult::HandedOver;
                m_failure = XdgEmailFailure(status);
                return MailResult::Failed;
            }
            if (done < 0 && errno != EINTR) {
                m_failure = L"xdg-email, which hands the message to the mail program, was lost: " +
                            SystemErrorText(errno);
                return MailResult::Failed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The client runs in the helper's foreground; collect it when it ends.
        std::thread([child] { ::waitpid(child, nullptr, 0); }).detach();
        return MailResult::HandedOver;
    }

    std::string m_program;
    std::wstring m_failure;
};

// The desktop portal

struct PortalResponse {
    bool arrived = false;
    guint32 code = 2;
};

void OnPortalResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant* parameters, gpointer data)
{
    auto* response = static_cast<PortalResponse*>(data);
    g_variant_get(parameters, "(u@a{sv})", &response->code, nullptr);
    response->arrived = true;
}

// Makes a private main context the thread's default while the object lives, so
// that waiting for the portal dispatches nothing of the rest of the program.
class PrivateMainContext {
public:
    PrivateMainContext() : m_context(g_main_context_new()) { g_main_context_push_thread_default(m_context.get()); }
    ~PrivateMainContext() { g_main_context_pop_thread_default(m_context.get()); }
    PrivateMainContext(const PrivateMainContext&) = delete;
    PrivateMainContext& operator=(const PrivateMainContext&) = delete;
    GMainContext* Get() const { return m_context.get(); }

private:
    GMainContextPtr m_context;
};

class PortalMailClient : public IMailClient {
public:
    explicit PortalMailClient(GObjectPtr<GDBusConnection> bus) : m_bus(std::move(bus)) {}
    PortalMailClient(const PortalMailClient&) = delete;
    PortalMailClient& operator=(const PortalMailClient&) = delete;

    MailResult Send(const MailMessage& message, const std::string& parentWindow) override
    {
        m_failure.clear();
        const auto prepared = WithFilesUnderShownNames(message);
        const GObjectPtr<GUnixFDList> files(g_unix_fd_list_new());
        GVariantBuilder handles;
        g_variant_builder_init(&handles, G_VARIANT_TYPE("ah"));
        if (!prepared || !OpenAttachments(*prepared, files.get(), handles)) {
            g_variant_builder_clear(&handles);
            m_failure = kUnpreparedText;
            return MailResult::Failed;
        }

        PrivateMainContext context;
        const std::string token = NextToken();
        PortalResponse response;
        const guint subscription = g_dbus_connection_signal_subscribe(
            m_bus.get(), kPortalName, "org.freedesktop.portal.Request", "Response", RequestPath(token).c_str(), nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, OnPortalResponse, &response, nullptr);

        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        AddText(options, "address", message.recipient);
        AddText(options, "subject", message.subject);
        AddText(options, "body", message.text);
        g_variant_builder_add(&options, "{sv}", "attachment_fds", g_variant_builder_end(&handles));

        GErrorHolder error;
        const GVariantPtr reply(g_dbus_connection_call_with_unix_fd_list_sync(
            m_bus.get(), kPortalName, kPortalPath, kEmailInterface, "ComposeEmail",
            g_variant_new("(sa{sv})", parentWindow.c_str(), &options), G_VARIANT_TYPE("(o)"),
            G_DBUS_CALL_FLAGS_NONE, -1, files.get(), nullptr, nullptr, error.Out()));
        if (reply != nullptr)
            WaitFor(response, context.Get());
        g_dbus_connection_signal_unsubscribe(m_bus.get(), subscription);
        if (reply == nullptr) {
            m_failure = L"The desktop refused to hand the message to a mail program: " + Utf8ToWide(error.Message());
            return MailResult::Failed;
        }
        if (!response.arrived) {
            m_failure = L"The desktop did not say whether a mail program took the message.";
            return MailResult::Failed;
        }
        if (response.code == 0)
            return MailResult::HandedOver;
        if (response.code == 1)
            return MailResult::Cancelled;
        m_failure = L"The desktop could not hand the message to a mail program.";
        return MailResult::Failed;
    }

    std::wstring GetFailureReason() const override { return m_failure; }

private:
    // The portal takes the files as descriptors in the message, named by their
    // index in the message's descriptor list.
    static bool OpenAttachments(const MailMessage& message, GUnixFDList* files, GVariantBuilder& handles)
    {
        for (const auto& attachment : message.attachments) {
            const int fd = ::open(WideToFileName(attachment.path).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const int index = g_unix_fd_list_append(files, fd, nullptr);
            ::close(fd);
            if (index < 0)
                return false;
            g_variant_builder_add(&handles, "h", index);
        }
        return true;
    }

    static void AddText(GVariantBuilder& options, const char* key, const std::wstring& text)
    {
        if (!text.empty())
            g_variant_builder_add(&options, "{sv}", key, g_variant_new_string(WideToUtf8(text).c_str()));
    }

    static std::string NextToken()
    {
        static std::atomic<unsigned> counter{0};
        return "quorvandale" + std::to_string(++counter);
    }

    // Where the portal puts the request for a token: known before the call, so
    // that the answer cannot arrive before we listen for it.
    std::string RequestPath(const std::string& token) const
    {
        std::string sender = g_dbus_connection_get_unique_name(m_bus.get()) + 1;
        for (char& c : sender)
            if (c == '.')
                c = '_';
        return std::string(kPortalPath) + "/request/" + sender + "/" + token;
    }

    static void WaitFor(const PortalResponse& response, GMainContext* context)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPortalResponseTimeout;
        while (!response.arrived && std::chrono::steady_clock::now() < deadline) {
            if (!g_main_context_iteration(context, FALSE))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    GObjectPtr<GDBusConnection> m_bus;
    std::wstring m_failure;
};

// The portal's e-mail interface answers its version when it is there.
std::unique_ptr<IMailClient> FindPortal()
{
    GErrorHolder error;
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.Out()));
    if (bus == nullptr)
        return nullptr;
    const GVariantPtr version(g_dbus_connection_call_sync(
        bus.get(), kPortalName, kPortalPath, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", kEmailInterface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        kPortalProbeTimeoutMs, nullptr, error.Out()));
    if (version == nullptr)
        return nullptr;
    return std::make_unique<PortalMailClient>(std::move(bus));
}

} // namespace

std::vector<std::string> XdgEmailArguments(const std::string& program, const MailMessage& message)
{
    std::vector<std::string> arguments{program, "--utf8"};
    // xdg-email refuses an option with an empty value: an empty field is left out.
    const auto add = [&arguments](const char* option, const std::string& value) {
        if (!value.empty()) {
            arguments.emplace_back(option);
            arguments.push_back(value);
        }
    };
    add("--subject", WideToUtf8(message.subject));
    add("--body", WideToUtf8(message.text));
    for (const auto& attachment : message.attachments) {
        std::error_code ignored;
        add("--attach", fs::absolute(fs::path(WideToFileName(attachment.path)), ignored).string());
    }
    add("--to", WideToUtf8(message.recipient));
    return arguments;
}

std::unique_ptr<IMailClient> MakeXdgEmailClient(const std::string& program)
{
    return std::make_unique<XdgEmailClient>(program);
}

std::unique_ptr<IMailClient> FindMailClient()
{
    if (auto portal = FindPortal())
        return portal;
    const GCharPtr program(g_find_program_in_path("xdg-email"));
    if (program == nullptr)
        return nullptr;
    return MakeXdgEmailClient(program.get());
}

} // namespace QV::Platform
