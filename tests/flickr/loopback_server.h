// A small HTTP/1.1 server on 127.0.0.1 for the photo-service tests: one
// connection at a time, each closed after its answer. A handler answers each
// request; the server records what arrived, including the body bytes of a
// request the client gave up on, so that a test can tell what was sent. An
// answer can also break off, stall, trickle or never end, as a broken server's
// does; those last until the client goes.
#pragma once

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace QV::Test {

struct HttpRequest {
    std::string method;
    // The path and query as the request line gave them.
    std::string target;
    std::string path;
    // The query's pairs, percent-decoded, in their order.
    std::vector<std::pair<std::string, std::string>> pairs;
    // Header names in lower case.
    std::map<std::string, std::string> headers;
    std::string body;

    std::string Param(const std::string& name) const
    {
        for (const auto& [key, value] : pairs)
            if (key == name)
                return value;
        return std::string();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& pair : pairs)
            names.push_back(pair.first);
        return names;
    }
};

struct HttpReply {
    // How the answer goes out after its header.
    enum class Ending {
        // The body, then the connection closes.
        Whole,
        // The first `cutAfter` bytes of the body, then the connection closes.
        Cut,
        // The first `cutAfter` bytes of the body, then nothing more.
        Stall,
        // The first `cutAfter` bytes of the body, then the rest one byte every
        // few milliseconds, and again from the start.
        Trickle,
        // The body again and again.
        Endless,
        // Not even the header.
        Silent,
    };

    int status = 200;
    std::string body;
    // Without it the end of the connection ends the body.
    bool sendContentLength = true;
    Ending ending = Ending::Whole;
    std::size_t cutAfter = 0;
    // The body as one chunk of the chunked transfer coding (then without a
    // Content-Length): a whole one ends with the last, empty chunk, a cut one
    // breaks off inside its chunk.
    bool chunked = false;
};

// What one connection brought.
struct Connection {
    HttpRequest request;
    // Body bytes received, also of a request that ended early.
    std::size_t bodyBytes = 0;
    bool complete = false;
};

inline std::string PercentDecode(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

inline std::vector<std::pair<std::string, std::string>> SplitQuery(const std::string& query)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start < query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos)
            pairs.emplace_back(PercentDecode(pair), std::string());
        else
            pairs.emplace_back(PercentDecode(pair.substr(0, equals)), PercentDecode(pair.substr(equals + 1)));
        start = end + 1;
    }
    return pairs;
}

// An address on this computer where nothing listens.
inline std::wstring ClosedAddress()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return L"http://127.0.0.1:" + std::to_wstring(ntohs(address.sin_port));
}

class LoopbackServer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit LoopbackServer(Handler handler) : m_handler(std::move(handler))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0)
            throw std::runtime_error("the loopback server cannot listen");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackServer()
    {
        const char stop = 's';
        [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::wstring Address() const { return L"http://127.0.0.1:" + std::to_wstring(m_port); }

    // Waits until `count` connections have ended, then answers them all.
    std::vector<Connection> WaitForConnections(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_connections.size() >= count; });
        return m_connections;
    }

private:
    void Serve()
    {
        for (;;) {
            pollfd waits[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0)
                continue;
            if (waits[1].revents != 0)
                return;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // A client that stops talking must not hold the tests forever.
            timeval timeout{30, 0};
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            Connection connection = Handle(client);
            ::close(client);
            std::lock_guard lock(m_mutex);
            m_connections.push_back(std::move(connection));
            m_changed.notify_all();
        }
    }

    Connection Handle(int client)
    {
        Connection connection;
        std::string data;
        std::size_t headerEnd;
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!Receive(client, data))
                return connection;
        HttpRequest& request = connection.request;
        ParseHead(data.substr(0, headerEnd), request);
        std::string rest = data.substr(headerEnd + 4);
        const auto length = request.headers.find("content-length");
        const std::size_t expected = length == request.headers.end() ? 0 : std::stoul(length->second);
        while (rest.size() < expected && Receive(client, rest)) {
        }
        connection.bodyBytes = rest.size();
        if (rest.size() < expected)
            return connection;
        request.body = rest.substr(0, expected);
        connection.complete = true;

        const HttpReply reply = m_handler(request);
        using Ending = HttpReply::Ending;
        if (reply.ending == Ending::Silent) {
            WaitForClientToGo(client, -1);
            return connection;
        }
        std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " Answer\r\nConnection: close\r\n";
        if (reply.chunked)
            answer += "Transfer-Encoding: chunked\r\n";
        else if (reply.sendContentLength)
            answer += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        answer += "Content-Type: text/xml; charset=utf-8\r\n\r\n";
        const bool whole = reply.ending == Ending::Whole || reply.ending == Ending::Endless;
        if (reply.chunked) {
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", reply.body.size());
            answer += size;
        }
        answer += whole ? reply.body : reply.body.substr(0, reply.cutAfter);
        if (reply.chunked && whole)
            answer += "\r\n0\r\n\r\n";
        if (!Send(client, answer))
            return connection;
        switch (reply.ending) {
        case Ending::Stall: WaitForClientToGo(client, -1); break;
        case Ending::Trickle:
            for (std::size_t next = reply.cutAfter; !reply.body.empty() && !WaitForClientToGo(client, kTrickleMilliseconds) &&
                                                    Send(client, std::string(1, reply.body[next % reply.body.size()]));
                 ++next) {
            }
            break;
        case Ending::Endless:
            while (!reply.body.empty() && Send(client, reply.body)) {
            }
            break;
        default: break;
        }
        return connection;
    }

    // Sends all of `data`; false once the client has gone or the server stops.
    bool Send(int client, const std::string& data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            pollfd waits[2] = {{client, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(waits, 2, -1) < 0 || waits[1].revents != 0)
                return false;
            const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Waits at most `milliseconds` (-1: for ever) for the client to close its
    // end, or for the server to stop; true when either happened.
    bool WaitForClientToGo(int client, int milliseconds)
    {
        for (;;) {
            pollfd waits[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            const int ready = ::poll(waits, 2, milliseconds);
            if (ready == 0)
                return false;
            if (ready < 0 || waits[1].revents != 0)
                return true;
            char buffer[4096];
            if (::recv(client, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
                return true;
        }
    }

    static bool Receive(int client, std::string& data)
    {
        char buffer[4096];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    static void ParseHead(const std::string& head, HttpRequest& request)
    {
        std::size_t lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const std::size_t space = line.find(' ');
        request.method = line.substr(0, space);
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        const std::size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        if (question != std::string::npos)
            request.pairs = SplitQuery(request.target.substr(question + 1));
        while (lineEnd != std::string::npos) {
            const std::size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string header = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const std::size_t colon = header.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = header.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t value = header.find_first_not_of(' ', colon + 1);
            request.headers[name] = value == std::string::npos ? std::string() : header.substr(value);
        }
    }

    // The pace of a trickling answer.
    static constexpr int kTrickleMilliseconds = 20;

    Handler m_handler;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    unsigned short m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Connection> m_connections;
};

} // namespace QV::Test
