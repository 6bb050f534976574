// The photo service as the tests see it: a loopback server that checks the
// signature of every REST call (with GLib's MD5, not the program's) and serves
// canned XML answers by method name. While it lives, the client's service
// settings point at it.
#pragma once

#include <glib.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "flickr/flickr_service_settings.h"
#include "platform/text.h"
#include "tests/flickr/loopback_server.h"

namespace QV::Test {

inline constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kSharedSecret = "fedcba9876543210";

// The signature the service expects of the pairs but "api_sig".
inline std::string ExpectedSignature(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::map<std::string, std::string> sorted;
    for (const auto& [name, value] : pairs)
        if (name != "api_sig")
            sorted[name] = value;
    std::string text = kSharedSecret;
    for (const auto& [name, value] : sorted)
        text += name + value;
    gchar* digest = g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string result = digest;
    g_free(digest);
    return result;
}

inline std::string Failure(int code, const std::string& message)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"fail\">\n\t<err code=\"" + std::to_string(code) +
           "\" msg=\"" + message + "\" />\n</rsp>\n";
}

class FakeFlickrService {
public:
    FakeFlickrService() : m_server([this](const HttpRequest& request) { return Answer(request); })
    {
        FlickrServiceSettings settings;
        settings.ApiKey = Platform::Utf8ToWide(kApiKey);
        settings.SharedSecret = Platform::Utf8ToWide(kSharedSecret);
        settings.ApiAddress = m_server.Address();
        settings.WebAddress = m_server.Address();
        settings.FarmAddress = L"https://farm%s.images.example";
        SetFlickrServiceSettings(settings);
    }
    ~FakeFlickrService() { SetFlickrServiceSettings(FlickrServiceSettings()); }

    std::wstring Address() const { return m_server.Address(); }

    // The body served for a REST method.
    void Answer(const std::string& method, const std::string& xml)
    {
        std::lock_guard lock(m_mutex);
        m_answers[method] = xml;
    }
    // The body served for a path outside the REST endpoint (a photo's image).
    void ServeFile(const std::string& path, std::string body)
    {
        std::lock_guard lock(m_mutex);
        m_files[path] = std::move(body);
    }
    // flickr.auth.getToken hands out a token only for a frob that the user
    // authorised (the test's browser calls this with the page's address).
    bool VisitAuthorizationPage(const std::string& address)
    {
        const std::string base = Platform::WideToUtf8(Address()) + "/services/auth/?";
        if (address.rfind(base, 0) != 0)
            return false;
        const auto pairs = SplitQuery(address.substr(base.size()));
        HttpRequest page;
        page.pairs = pairs;
        if (page.Param("api_sig") != ExpectedSignature(pairs) || page.Param("perms") != "write" ||
            page.Param("api_key") != kApiKey)
            return false;
        std::lock_guard lock(m_mutex);
        m_authorisedFrobs.insert(page.Param("frob"));
        return true;
    }

    // The REST calls that arrived, in order.
    std::vector<HttpRequest> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::string> Methods()
    {
        std::vector<std::string> methods;
        for (const HttpRequest& call : Calls())
            methods.push_back(call.Param("method"));
        return methods;
    }

private:
    HttpReply Answer(const HttpRequest& request)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(request);
        if (request.path != "/services/rest/") {
            const auto file = m_files.find(request.path);
            return file == m_files.end() ? HttpReply{404, "not here"} : HttpReply{200, file->second};
        }
        if (request.Param("api_sig") != ExpectedSignature(request.pairs) || request.Param("api_key") != kApiKey)
            return HttpReply{200, Failure(96, "Invalid signature")};
        const std::string method = request.Param("method");
        if (method == "flickr.auth.getToken" && !m_authorisedFrobs.contains(request.Param("frob")))
            return HttpReply{200, Failure(108, "Invalid frob")};
        const auto answer = m_answers.find(method);
        if (answer == m_answers.end())
            return HttpReply{200, Failure(112, "Method " + method + " not found")};
        return HttpReply{200, answer->second};
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_answers;
    std::set<std::string> m_authorisedFrobs;
    std::map<std::string, std::string> m_files;
    std::vector<HttpRequest> m_calls;
    // Last, so that it stops serving before the members it uses go.
    LoopbackServer m_server;
};

} // namespace QV::Test
