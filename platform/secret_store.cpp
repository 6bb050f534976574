/*
 * Stores, finds and deletes the program's secrets through libsecret's blocking calls, each item
 * keyed by one schema and a single name attribute. Text crosses as UTF-8 and is wide on the
 * caller's side. Errors are collected but reach the caller only as false or nothing, and from
 * Clear not at all.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

#include "platform/gio_support.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

const SecretSchema* ProgramSchema()
{
    // The entry with the null name ends the attribute list.
    static const SecretSchema schema = {
        "org.quorvandale.Quorvandale",
        SECRET_SCHEMA_NONE,
        {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

class LibsecretStore final : public ISecretStore {
public:
    bool Store(const std::wstring& name, const std::wstring& secret) override
    {
        const std::string key = WideToUtf8(name);
        const std::string label = "Quorvandale: " + key;
        // A failed call is an answer ("not kept", "not found"), not an error to report.
        GErrorHolder error;
        // The null after the key ends the variadic attributes; storing a name again replaces its
        // earlier secret.
        return secret_password_store_sync(ProgramSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                          WideToUtf8(secret).c_str(), nullptr, error.Out(), "name", key.c_str(),
                                          nullptr);
    }

    std::optional<std::wstring> Lookup(const std::wstring& name) override
    {
        GErrorHolder error;
        gchar* secret = secret_password_lookup_sync(ProgramSchema(), nullptr, error.Out(), "name",
                                                    WideToUtf8(name).c_str(), nullptr);
        // Null stands for both no such secret and a failed call.
        if (secret == nullptr)
            return std::nullopt;
        // Copied first, because libsecret's free wipes the buffer.
        std::wstring text = Utf8ToWide(secret);
        secret_password_free(secret);
        return text;
    }

    void Clear(const std::wstring& name) override
    {
        GErrorHolder error;
        secret_password_clear_sync(ProgramSchema(), nullptr, error.Out(), "name", WideToUtf8(name).c_str(), nullptr);
    }
};

} // namespace

ISecretStore& DesktopSecretStore()
{
    static LibsecretStore store;
    return store;
}

} // namespace QV::Platform
