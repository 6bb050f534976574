// The photo service as the tests see it: a loopback server that checks the
// signature of every REST call (with GLib's MD5, not the program's) and serves
// canned XML answers by method name. While it lives, the client's service
// settings point at it.
#pragma once

#include <glib.h>

#include <functional>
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

// One part of a multipart/form-data body: its field name, the file name of a
// file part, and its bytes.
struct FormPart {
    std::string name;
    std::string filename;
    std::string headers;
    std::string value;
};

// The parts of a body whose delimiter is "--" and the boundary.
inline std::vector<FormPart> ParseFormData(const std::string& body, const std::string& boundary)
{
    std::vector<FormPart> parts;
    const std::string delimiter = "--" + boundary;
    if (body.rfind(delimiter, 0) != 0)
        return parts;
    std::size_t at = delimiter.size();
    while (body.compare(at, 2, "\r\n") == 0) {
        const std::size_t start = at + 2;
        const std::size_t next = body.find("\r\n" + delimiter, start);
        if (next == std::string::npos)
            break;
        const std::string content = body.substr(start, next - start);
        const std::size_t headerEnd = content.find("\r\n\r\n");
        FormPart part;
        part.headers = content.substr(0, headerEnd);
        part.value = headerEnd == std::string::npos ? std::string() : content.substr(headerEnd + 4);
        const auto quoted = [&](const std::string& key) {
            const std::size_t from = part.headers.find(key + "=\"");
            if (from == std::string::npos)
                return std::string();
            const std::size_t begin = from + key.size() + 2;
            return part.headers.substr(begin, part.headers.find('"', begin) - begin);
        };
        part.name = quoted("name");
        part.filename = quoted("filename");
        parts.push_back(std::move(part));
        at = next + 2 + delimiter.size();
    }
    return parts;
}

// An upload as the service received it.
struct ReceivedUpload {
    HttpRequest request;
    std::vector<FormPart> parts;
    // Whether the body ended with the closing delimiter.
    bool closed = false;

    const FormPart* Find(const std::string& name) const
    {
        for (const FormPart& part : parts)
            if (part.name == name)
                return &part;
        return nullptr;
    }
    std::string Field(const std::string& name) const
    {
        const FormPart* part = Find(name);
        return part != nullptr ? part->value : std::string();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const FormPart& part : parts)
            names.push_back(part.name);
        return names;
    }
    // The text fields but the signature, as a query's pairs.
    std::vector<std::pair<std::string, std::string>> SignedPairs() const
    {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const FormPart& part : parts)
            if (part.name != "api_sig" && part.name != "photo")
                pairs.emplace_back(part.name, part.value);
        return pairs;
    }
};

inline std::string UploadAccepted(const std::string& photoId)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rsp stat=\"ok\">\n<photoid>" + photoId +
           "</photoid>\n</rsp>\n";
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
    void Answer(const std::string& method, const std::string& xml) { AnswerReply(method, HttpReply{200, xml}); }
    // The same with a reply that may break off or stall.
    void AnswerReply(const std::string& method, HttpReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_answers[method] = std::move(reply);
    }
    // The body served for a path outside the REST endpoint (a photo's image).
    void ServeFile(const std::string& path, std::string body) { ServeReply(path, HttpReply{200, std::move(body)}); }
    // The same with a reply that may break off, stall or never end.
    void ServeReply(const std::string& path, HttpReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_files[path] = std::move(reply);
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
    // What arrived at the upload endpoint, in order.
    std::vector<ReceivedUpload> Uploads()
    {
        std::lock_guard lock(m_mutex);
        return m_uploads;
    }
    // The answer to each correctly signed upload; by default it is taken, as
    // photo "1001", "1002", ...
    void AnswerUploads(std::function<std::string(const ReceivedUpload&)> answer)
    {
        AnswerUploadsWith([answer = std::move(answer)](const ReceivedUpload& upload) {
            return HttpReply{200, answer(upload)};
        });
    }
    // The same with replies that may break off or stall.
    void AnswerUploadsWith(std::function<HttpReply(const ReceivedUpload&)> answer)
    {
        std::lock_guard lock(m_mutex);
        m_uploadAnswer = std::move(answer);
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
        if (request.path == "/services/upload/")
            return AnswerUpload(request);
        if (request.path != "/services/rest/") {
            const auto file = m_files.find(request.path);
            return file == m_files.end() ? HttpReply{404, "not here"} : file->second;
        }
        if (request.Param("api_sig") != ExpectedSignature(request.pairs) || request.Param("api_key") != kApiKey)
            return HttpReply{200, Failure(96, "Invalid signature")};
        const std::string method = request.Param("method");
        if (method == "flickr.auth.getToken" && !m_authorisedFrobs.contains(request.Param("frob")))
            return HttpReply{200, Failure(108, "Invalid frob")};
        const auto answer = m_answers.find(method);
        if (answer == m_answers.end())
            return HttpReply{200, Failure(112, "Method " + method + " not found")};
        return answer->second;
    }

    HttpReply AnswerUpload(const HttpRequest& request)
    {
        ReceivedUpload upload;
        upload.request = request;
        const std::string type = request.headers.count("content-type") ? request.headers.at("content-type") : "";
        const std::string key = "boundary=";
        const std::size_t at = type.find(key);
        if (at != std::string::npos) {
            const std::string boundary = type.substr(at + key.size());
            upload.parts = ParseFormData(request.body, boundary);
            const std::string end = "--" + boundary + "--";
            upload.closed = request.body.size() >= end.size() &&
                            request.body.compare(request.body.size() - end.size(), end.size(), end) == 0;
        }
        m_uploads.push_back(upload);
        if (!upload.closed || upload.Field("api_sig") != ExpectedSignature(upload.SignedPairs()) ||
            upload.Field("api_key") != kApiKey)
            return HttpReply{200, Failure(96, "Invalid signature")};
        if (m_uploadAnswer)
            return m_uploadAnswer(upload);
        return HttpReply{200, UploadAccepted(std::to_string(1000 + m_uploads.size()))};
    }

    std::mutex m_mutex;
    std::vector<ReceivedUpload> m_uploads;
    std::function<HttpReply(const ReceivedUpload&)> m_uploadAnswer;
    std::map<std::string, HttpReply> m_answers;
    std::set<std::string> m_authorisedFrobs;
    std::map<std::string, HttpReply> m_files;
    std::vector<HttpRequest> m_calls;
    // Last, so that it stops serving before the members it uses go.
    LoopbackServer m_server;
};

} // namespace QV::Test
