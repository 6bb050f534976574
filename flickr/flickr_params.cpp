/*
 * Turns a set of named parameters into signed request addresses. The maker functions start a set
 * with the API key, callers add their own entries, and SignedQuery then joins the encoded pairs
 * and appends the signature. Signature and query walk the same map, whose Utf16Less order is
 * therefore part of the protocol. The key, secret and addresses are read from the service settings
 * at the time of each call.
 */
#include "flickr/flickr_params.h"

#include <algorithm>
#include <cstdint>

#include "base/md5.h"
#include "flickr/flickr_service_settings.h"
#include "platform/text.h"

namespace {

// In UTF-16 the code points from U+E000 to U+FFFF sort above those of the
// supplementary planes, whose surrogates start at U+D800; in UTF-32 below.
uint32_t Utf16SortKey(wchar_t c)
{
    const auto value = static_cast<uint32_t>(c);
    // Lifts U+E000 to 0x11E000, above the last code point U+10FFFF, so that it sorts after U+1F600
    // as it does in UTF-16. Values below U+E000, surrogates among them, keep their place.
    return value >= 0xE000 && value <= 0xFFFF ? value + 0x110000 : value;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The UTF-8 bytes of `text`, each that `keep` refuses as "%XX".
template <class Keep>
std::wstring EncodeBytes(const std::wstring& text, Keep keep)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::wstring encoded;
    // Works on bytes, not characters: "é" is C3 A9 in UTF-8 and becomes "%C3%A9", a space becomes
    // "%20". The bytes must be unsigned, or the shift below would give a negative index for those
    // from 0x80 up.
    for (const unsigned char c : QV::Platform::WideToUtf8(text)) {
        if (keep(c)) {
            encoded += static_cast<wchar_t>(c);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[c >> 4]);
            encoded += static_cast<wchar_t>(kHex[c & 0xF]);
        }
    }
    return encoded;
}

} // namespace

std::wstring PercentEncode(const std::wstring& text) { return EncodeBytes(text, IsUnreserved); }

std::wstring PercentEncodePathSegment(const std::wstring& text)
{
    return EncodeBytes(text, [](unsigned char c) { return IsUnreserved(c) || c == '@' || c == ':'; });
}

namespace {

std::wstring SignedQuery(const FlickrParams& params)
{
    // The signature covers the raw values, not their encoded form, and stays outside the set since
    // it cannot sign itself.
    return BuildQueryText(params) + L"&api_sig=" + SignParams(params);
}

} // namespace

bool Utf16Less::operator()(const std::wstring& a, const std::wstring& b) const
{
    // A name that is the beginning of another sorts first, so "photo" comes before "photo_id".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return Utf16SortKey(x) < Utf16SortKey(y); });
}

FlickrParams MakeMethodParams(const std::wstring& method)
{
    FlickrParams params = MakeApiKeyParams();
    params[L"method"] = method;
    return params;
}

FlickrParams MakeApiKeyParams()
{
    FlickrParams params;
    params[L"api_key"] = GetApiKey();
    return params;
}

void SetNumberParam(FlickrParams& params, const std::wstring& name, long value)
{
    params[name] = std::to_wstring(value);
}

std::wstring GetApiKey() { return GetFlickrServiceSettings().ApiKey; }

std::wstring GetSharedSecret() { return GetFlickrServiceSettings().SharedSecret; }

std::wstring GetRestAddress() { return GetFlickrServiceSettings().ApiAddress + L"/services/rest"; }

std::wstring SignParams(const FlickrParams& params)
{
    std::string bytes = QV::Platform::WideToUtf8(GetSharedSecret());
    // With the secret "s" and the pairs api_key=k and method=m, the bytes hashed are
    // "sapi_keykmethodm". Changing the order or adding a separator changes the digest, and the
    // service refuses the call.
    for (const auto& [name, value] : params) {
        bytes += QV::Platform::WideToUtf8(name);
        bytes += QV::Platform::WideToUtf8(value);
    }
    MD5 digest;
    digest.update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    digest.finalize();
    return QV::Platform::Utf8ToWide(digest.hex_digest());
}

std::wstring BuildQueryText(const FlickrParams& params)
{
    std::wstring query;
    for (const auto& [name, value] : params) {
        // The separator goes before every pair but the first, so an empty set gives an empty text.
        if (!query.empty())
            query += L'&';
        query += PercentEncode(name) + L'=' + PercentEncode(value);
    }
    return query;
}

std::wstring BuildRestUrl(const FlickrParams& params) { return GetRestAddress() + L"/?" + SignedQuery(params); }

std::wstring BuildAuthorizationUrl(const FlickrParams& params)
{
    return GetFlickrServiceSettings().WebAddress + L"/services/auth/?" + SignedQuery(params);
}
