// A stream over bytes in memory that hands over at most `piece` bytes per
// read, as a slow network would, and cannot seek, like the internet streams.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "base/stream.h"

namespace QV::Test {

class PieceStream final : public IStreamIn {
public:
    explicit PieceStream(std::string text, std::size_t piece = 65536) : m_text(std::move(text)), m_piece(piece) {}

    bool Read(void* buffer, DWORD count, DWORD* read) override
    {
        const std::size_t n = std::min({static_cast<std::size_t>(count), m_piece, m_text.size() - m_position});
        std::memcpy(buffer, m_text.data() + m_position, n);
        m_position += n;
        *read = static_cast<DWORD>(n);
        ++reads;
        return true;
    }
    ULONGLONG Seek(int, LONGLONG) override { return static_cast<ULONGLONG>(-1); }
    ULONGLONG GetSize(ULONGLONG& size) override { return size = m_text.size(); }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(IStatus*) override { return true; }

    int reads = 0;

private:
    std::string m_text;
    std::size_t m_piece;
    std::size_t m_position = 0;
};

} // namespace QV::Test
