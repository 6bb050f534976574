// The parameters of one photo-service request and what is built from them:
// the signature the service checks on every call, the address of a REST call
// and the address of the authorisation page. Pure computations over the
// caller's own set and the service settings, safe on any thread.
#pragma once

#include <map>
#include <string>

// Orders texts by their UTF-16 code units, the order in which the service
// expects the parameters to be signed.
struct Utf16Less {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// Name to value. Indexing a missing name adds it with an empty value.
using FlickrParams = std::map<std::wstring, std::wstring, Utf16Less>;

// "api_key" and "method".
FlickrParams MakeMethodParams(const std::wstring& method);
// "api_key" alone: the upload form and the authorisation page.
FlickrParams MakeApiKeyParams();
// The decimal text of `value`.
void SetNumberParam(FlickrParams& params, const std::wstring& name, long value);

std::wstring GetApiKey();
std::wstring GetSharedSecret();
// The API address followed by "/services/rest".
std::wstring GetRestAddress();

// 32 lower-case hexadecimal digits: MD5 over the shared secret and then every
// name and value in the set's order, as UTF-8 bytes, without separators.
std::wstring SignParams(const FlickrParams& params);

// The UTF-8 bytes of `text`, each but letters, digits and "-._~" as "%XX".
std::wstring PercentEncode(const std::wstring& text);
// The same for one segment of a path, where '@' and ':' also stand as they
// are; '/', '?' and '#' never do, so a segment cannot change the path.
std::wstring PercentEncodePathSegment(const std::wstring& text);

// The pairs "name=value" joined by '&', names and values percent-encoded, so
// that a value holding
// '&', '=' or a space arrives as it was signed.
std::wstring BuildQueryText(const FlickrParams& params);
// GetRestAddress, "/?", the query text, "&api_sig=" and the signature.
std::wstring BuildRestUrl(const FlickrParams& params);
// The web address's "/services/auth/?", the query text, "&api_sig=" and the
// signature: the page the user's browser opens to authorise the program.
std::wstring BuildAuthorizationUrl(const FlickrParams& params);
