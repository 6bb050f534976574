/*
 * Turns a tree of registry nodes into key file text and back. Writing walks the tree from the root
 * and gives each value a tag that says how its bytes were turned into text; reading rebuilds each
 * key from its group's name and stops at the first thing it cannot decode, so the caller gets a
 * whole tree or a reason. The encoding and decoding helpers are pairs and must change together:
 * LoadRegistryFile sets a file aside as damaged when its text is refused here. Nothing is kept
 * between calls.
 */
#include "platform/registry_key_file.h"

#include <algorithm>
#include <utility>

#include "platform/glib_holders.h"
#include "platform/percent_decode.h"
#include "platform/text.h"

namespace QV::Platform {
namespace {

// ---- The key file form ------------------------------------------------------
//
// One group per key that holds values or has no subkeys, named by its path from
// "HKEY_CURRENT_USER"; a key with only subkeys is implied by them. Values are
// "dword:<decimal>", "sz:<text>", "binary:<base64>", or "type<N>:<base64>" for any
// other type or a string that is not plain terminated text. Names are written in
// UTF-8 with %XX for the bytes the key file cannot hold; the unnamed value is "@".

constexpr const char* kRootGroup = "HKEY_CURRENT_USER";

// '%' itself is escaped, so a name that already holds "%41" comes back as those three characters
// and not as "A". Bytes from 0x80 up pass through, which leaves UTF-8 letters readable in the
// file. A line feed (0x0A) becomes "%0A", one digit from each half of the byte.
std::string PercentEncode(std::string_view utf8, bool (*mustEscape)(std::string_view, std::size_t))
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '%' || byte < 0x20 || byte == 0x7F || mustEscape(utf8, i)) {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

// The backslash too: a key name read with "%5C" in it would otherwise be
// written as two names, or an empty one that no reader takes.
bool KeyNameNeedsEscape(std::string_view name, std::size_t i)
{
    return name[i] == '[' || name[i] == ']' || name[i] == '\\';
}

// '=' would end the name, brackets would read as a locale suffix, a leading '#' would make the
// line a comment, and spaces at either end would be lost. Inner spaces stay: " a b " is written
// "%20a b%20".
bool ValueNameNeedsEscape(std::string_view name, std::size_t i)
{
    const char c = name[i];
    if (c == '=' || c == '[' || c == ']')
        return true;
    if (i == 0 && (c == '#' || c == ' '))
        return true;
    return i + 1 == name.size() && c == ' ';
}

std::string EncodeValueName(const std::wstring& name)
{
    if (name.empty())
        return "@";
    std::string encoded = PercentEncode(WideToUtf8(name), ValueNameNeedsEscape);
    // A value really named "@" must not be taken for the unnamed one. DecodeValueName compares
    // before it decodes, so "%40" gives the name "@" and a bare "@" gives the empty name.
    return encoded == "@" ? "%40" : encoded;
}

std::wstring DecodeValueName(std::string_view encoded) { return encoded == "@" ? std::wstring() : PercentDecode(encoded); }

std::string GroupName(const RegistryKeyPath& path)
{
    std::string group = kRootGroup;
    for (const auto& name : path) {
        group.push_back('\\');
        group += PercentEncode(WideToUtf8(name), KeyNameNeedsEscape);
    }
    return group;
}

std::optional<RegistryKeyPath> PathOfGroup(std::string_view group)
{
    const std::string_view root = kRootGroup;
    if (group.substr(0, root.size()) != root)
        return std::nullopt;
    group.remove_prefix(root.size());
    // Refuses a longer first name that merely starts like the root, such as "HKEY_CURRENT_USERS".
    if (!group.empty() && group.front() != '\\')
        return std::nullopt;
    RegistryKeyPath path;
    // At the top of each turn the rest starts with a backslash. Splitting comes before decoding,
    // so a "%5C" stays inside its name. A doubled or trailing backslash gives an empty name and
    // the group is refused.
    while (!group.empty()) {
        group.remove_prefix(1);
        const std::size_t end = std::min(group.find('\\'), group.size());
        if (end == 0)
            return std::nullopt;
        path.push_back(PercentDecode(group.substr(0, end)));
        group.remove_prefix(end);
    }
    return path;
}

std::string Base64(const std::vector<uint8_t>& data)
{
    if (data.empty())
        return {};
    return GCharPtr(g_base64_encode(data.data(), data.size())).get();
}

std::optional<std::vector<uint8_t>> FromBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    // Counts from the first '=' to the end, so "QUI=" has 1 and text without '=' has 0.
    const std::size_t padding = text.size() - std::min(text.find('='), text.size());
    if (padding > 2)
        return std::nullopt;
    // g_base64_decode skips characters outside its alphabet without reporting an error, so they
    // have to be caught before the call.
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!g_ascii_isalnum(text[i]) && text[i] != '+' && text[i] != '/')
            return std::nullopt;
    if (text.empty())
        return std::vector<uint8_t>();
    gsize length = 0;
    const GMemoryPtr<guchar> decoded(g_base64_decode(std::string(text).c_str(), &length));
    return std::vector<uint8_t>(decoded.get(), decoded.get() + length);
}

// A value whose bytes do not fit its type's readable form falls through to the last line and keeps
// its exact bytes: a REG_DWORD of 3 bytes is written as "type4:" and base64.
std::string EncodeValue(const RegistryValue& value)
{
    if (value.type == REG_DWORD && value.data.size() == 4)
        return "dword:" + std::to_string(DwordOf(value.data));
    if (value.type == REG_SZ)
        if (auto text = PlainString(value.data))
            return "sz:" + WideToUtf8(*text);
    if (value.type == REG_BINARY)
        return "binary:" + Base64(value.data);
    return "type" + std::to_string(value.type) + ":" + Base64(value.data);
}

std::optional<DWORD> ParseDecimal(std::string_view digits)
{
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; the check after the
    // loop then refuses 4294967296 and above.
    if (digits.empty() || digits.size() > 10)
        return std::nullopt;
    uint64_t number = 0;
    for (char c : digits) {
        if (!g_ascii_isdigit(c))
            return std::nullopt;
        number = number * 10 + static_cast<uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFu)
        return std::nullopt;
    return static_cast<DWORD>(number);
}

std::optional<RegistryValue> DecodeValue(std::string_view text)
{
    // Only the first colon separates the tag, so "sz:a:b" is the text "a:b".
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = text.substr(0, colon);
    const std::string_view body = text.substr(colon + 1);
    if (kind == "dword") {
        if (auto number = ParseDecimal(body))
            return RegistryValue{REG_DWORD, DwordBytes(*number)};
        return std::nullopt;
    }
    if (kind == "sz")
        return RegistryValue{REG_SZ, StringBytes(Utf8ToWide(body))};
    std::optional<DWORD> type;
    if (kind == "binary")
        type = REG_BINARY;
    else if (kind.substr(0, 4) == "type")
        type = ParseDecimal(kind.substr(4));
    auto data = FromBase64(body);
    if (!type || !data)
        return std::nullopt;
    return RegistryValue{*type, std::move(*data)};
}

// `path` names `node` on entry and is the same again on return; the recursive calls share it.
void WriteNode(GKeyFile* file, const RegistryNode& node, RegistryKeyPath& path)
{
    if (!node.values.empty() || node.children.empty()) {
        const std::string group = GroupName(path);
        for (const auto& [name, value] : node.values)
            g_key_file_set_string(file, group.c_str(), EncodeValueName(name).c_str(), EncodeValue(value).c_str());
        if (node.values.empty()) {
            // The key file has no call that adds an empty group; a key added and
            // removed again leaves one.
            g_key_file_set_string(file, group.c_str(), "@", "");
            g_key_file_remove_key(file, group.c_str(), "@", nullptr);
        }
    }
    for (const auto& [name, child] : node.children) {
        path.push_back(name);
        WriteNode(file, *child, path);
        path.pop_back();
    }
}

} // namespace

std::string WriteRegistryKeyFile(const RegistryNode& root)
{
    const GKeyFilePtr file(g_key_file_new());
    RegistryKeyPath path;
    WriteNode(file.get(), root, path);
    gsize length = 0;
    const GCharPtr data(g_key_file_to_data(file.get(), &length, nullptr));
    // The reader drops comments, so this line is added anew at each write.
    return "# Quorvandale settings: written by the program, which merges its changes on save.\n" +
           std::string(data.get(), length);
}

std::optional<RegistryNode> ReadRegistryKeyFile(std::string_view text, std::string& reason)
{
    const GKeyFilePtr file(g_key_file_new());
    GErrorHolder error;
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, error.Out())) {
        reason = error.Message("unknown error");
        return std::nullopt;
    }
    RegistryNode root;
    const GStrvPtr groups(g_key_file_get_groups(file.get(), nullptr));
    for (gchar** group = groups.get(); *group; ++group) {
        auto path = PathOfGroup(*group);
        if (!path) {
            reason = std::string("unknown group [") + *group + "]";
            return std::nullopt;
        }
        // Checked before any node is made, so a hostile depth never gets built and the recursion
        // in WriteNode stays bounded for a tree read here.
        if (path->size() > kMaxRegistryKeyDepth) {
            reason = "a key nested deeper than " + std::to_string(kMaxRegistryKeyDepth) + " levels";
            return std::nullopt;
        }
        // Made even when the group holds no values, which is how an empty key survives saving and
        // loading.
        RegistryNode& node = CreateRegistryNode(root, *path);
        const GStrvPtr keys(g_key_file_get_keys(file.get(), *group, nullptr, nullptr));
        for (gchar** key = keys.get(); *key; ++key) {
            const GCharPtr raw(g_key_file_get_string(file.get(), *group, *key, nullptr));
            // GLib returns null for a string it cannot unescape; that counts as unreadable, like
            // an unknown tag.
            const std::optional<RegistryValue> value = raw ? DecodeValue(raw.get()) : std::nullopt;
            if (!value) {
                reason = std::string("unreadable value ") + *key + " in [" + *group + "]";
                return std::nullopt;
            }
            node.values.insert_or_assign(DecodeValueName(*key), std::move(*value));
        }
    }
    return root;
}

} // namespace QV::Platform
