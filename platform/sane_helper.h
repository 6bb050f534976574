// What the program and its scanner helper process (quorvandale-sane) say to
// each other: SANE's own calls, one request and one answer each, every one a
// length and the bytes of its fields. The helper's answers are outside data:
// the program checks every length before it takes a field (SaneMessageReader
// throws on anything short or too long).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace QV::Platform {

// The helper's file name, installed beside the program.
constexpr const char* kSaneHelperName = "quorvandale-sane";

// The requests, by number. The helper's first message, unasked, is the status
// of its sane_init.
enum class SaneRequest : uint8_t {
    Exit = 0,         // -> nothing; the helper ends SANE and itself
    GetDevices = 1,   // -> status, count, {name, vendor, model, type}...
    Open = 2,         // name -> status, handle
    Close = 3,        // handle -> nothing
    Descriptor = 4,   // handle, index -> present, name, title, type, cap, size, constraint
    GetValue = 5,     // handle, index, size -> status, bytes
    SetValue = 6,     // handle, index, bytes -> status
    Start = 7,        // handle -> status
    Parameters = 8,   // handle -> status, format, last frame, bytes a line, pixels a line, lines, depth
    Read = 9,         // handle, most bytes -> status, bytes
    Cancel = 10,      // handle -> nothing
};

// A message's fields, the number kinds in the machine's order (both ends run
// on the same machine).
class SaneMessageWriter {
public:
    SaneMessageWriter& U32(uint32_t value) { return Raw(&value, sizeof value); }
    SaneMessageWriter& I32(int32_t value) { return Raw(&value, sizeof value); }
    SaneMessageWriter& Text(const std::string& text)
    {
        U32(static_cast<uint32_t>(text.size()));
        return Raw(text.data(), text.size());
    }
    SaneMessageWriter& Bytes(const void* data, std::size_t size)
    {
        U32(static_cast<uint32_t>(size));
        return Raw(data, size);
    }
    const std::vector<uint8_t>& Data() const { return m_data; }

private:
    SaneMessageWriter& Raw(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_data.insert(m_data.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_data;
};

// Thrown for a message that does not hold what it should.
class sane_message_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SaneMessageReader {
public:
    explicit SaneMessageReader(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    uint32_t U32()
    {
        uint32_t value = 0;
        Raw(&value, sizeof value);
        return value;
    }
    int32_t I32()
    {
        int32_t value = 0;
        Raw(&value, sizeof value);
        return value;
    }
    std::string Text()
    {
        const std::size_t size = Length();
        std::string text(reinterpret_cast<const char*>(m_data.data() + m_at), size);
        m_at += size;
        return text;
    }
    // The bytes of a field, at most `limit` of them.
    std::vector<uint8_t> Bytes(std::size_t limit)
    {
        const std::size_t size = Length();
        if (size > limit)
            throw sane_message_error("a field longer than asked for");
        std::vector<uint8_t> bytes(m_data.begin() + static_cast<std::ptrdiff_t>(m_at),
                                   m_data.begin() + static_cast<std::ptrdiff_t>(m_at + size));
        m_at += size;
        return bytes;
    }

private:
    std::size_t Length()
    {
        const std::size_t size = U32();
        if (size > m_data.size() - m_at)
            throw sane_message_error("a field runs past its message");
        return size;
    }
    void Raw(void* value, std::size_t size)
    {
        if (size > m_data.size() - m_at)
            throw sane_message_error("a message ends early");
        std::memcpy(value, m_data.data() + m_at, size);
        m_at += size;
    }
    std::vector<uint8_t> m_data;
    std::size_t m_at = 0;
};

// The longest message either side sends: a read of the largest chunk asked
// for, or a device list, with room.
constexpr uint32_t kLongestSaneMessage = 16u << 20;

// The helper's loop: answers requests on the channel it was started with
// until the program closes it or asks it to end. Returns the exit code.
int RunSaneHelper();

} // namespace QV::Platform
