/*
 * Carries bytes from one writing thread to one reader through a locked queue of chunks. Append and
 * Reserve fill the writer's chunk, Flush moves it into the queue and calls the callback, and Read
 * takes chunks out in the same order. Finish must come last, since the end is reported only when
 * the last flag is set and the queue is empty.
 */
#include "web/web_buffer.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

void WebBuffer::SetDataCallback(DataCallback callback, void* context, QV::RefPtr<const QV::Referenced> owner)
{
    QV::CAutoLock lock(m_lock);
    m_callback = callback;
    m_context = context;
    m_owner = std::move(owner);
}

void WebBuffer::Append(std::wstring_view text)
{
    if (text.empty())
        return;
    const std::string bytes = QV::Platform::WideToUtf8(text);
    std::memcpy(Reserve(static_cast<DWORD>(bytes.size())), bytes.data(), bytes.size());
}

BYTE* WebBuffer::Reserve(DWORD count)
{
    // The bytes count as used at once, so the caller must fill them before the next Reserve, Flush
    // or Finish. With 1000 of 1024 bytes used, 24 more still fit, while 25 start a new chunk.
    if (m_current.data && m_current.length + count <= m_currentCapacity) {
        BYTE* reserved = m_current.data.get() + m_current.length;
        m_current.length += count;
        return reserved;
    }
    Flush(false);
    const DWORD capacity = std::max(count, kChunkSize);
    // After Abandon the flush leaves the old chunk in place, and this assignment frees it, so a
    // writer still running holds just one chunk.
    m_current.data = std::make_unique<BYTE[]>(capacity);
    m_currentCapacity = capacity;
    m_current.length = count;
    return m_current.data.get();
}

void WebBuffer::Flush(bool last)
{
    DWORD queued = 0;
    DataCallback callback = nullptr;
    void* context = nullptr;
    {
        QV::CAutoLock lock(m_lock);
        if (m_abandoned)
            return;
        if (m_current.data) {
            queued = m_current.length;
            m_queue.push_back(std::move(m_current));
            // Moving a chunk empties its pointer but leaves its length, so both are reset.
            m_current = Chunk{};
            m_currentCapacity = 0;
        }
        // Set under the same lock as the push, so a reader that sees the flag can also reach the
        // final chunk.
        m_lastData = last;
        callback = m_callback;
        context = m_context;
    }
    if (callback != nullptr)
        callback(context, queued);
}

void WebBuffer::Finish()
{
    Flush(true);
    QV::CAutoLock lock(m_lock);
    // Together with the test in Abandon this keeps a buffer from being both finished and
    // abandoned.
    if (!m_abandoned)
        m_finished = true;
}

void WebBuffer::Abandon()
{
    // Declared before the lock, so the chunks are freed after it is released.
    std::deque<Chunk> dropped;
    QV::CAutoLock lock(m_lock);
    if (m_finished)
        return;
    m_abandoned = true;
    dropped.swap(m_queue);
}

bool WebBuffer::IsLastData() const
{
    QV::CAutoLock lock(m_lock);
    return m_lastData;
}

bool WebBuffer::IsFinished() const
{
    QV::CAutoLock lock(m_lock);
    return m_finished;
}

bool WebBuffer::IsAbandoned() const
{
    QV::CAutoLock lock(m_lock);
    return m_abandoned;
}

HRESULT WebBuffer::Read(ULONG& read, void* destination, ULONG count)
{
    read = 0;
    BYTE* out = static_cast<BYTE*>(destination);
    while (read < count) {
        // With chunks of 1000 and 500 bytes queued, a read of 1200 takes 1000 and 200, and the
        // next one starts at position 200 of the second chunk.
        if (m_readPosition >= m_reading.length) {
            m_reading = Chunk{};
            m_readPosition = 0;
            switch (NextChunk()) {
            case Next::Complete:
                return S_FALSE;
            case Next::NoneYet:
                return read > 0 ? S_OK : E_PENDING;
            case Next::Taken:
                break;
            }
        }
        const ULONG piece = std::min<ULONG>(m_reading.length - m_readPosition, count - read);
        std::memcpy(out + read, m_reading.data.get() + m_readPosition, piece);
        m_readPosition += piece;
        read += piece;
    }
    return S_OK;
}

WebBuffer::Next WebBuffer::NextChunk()
{
    QV::CAutoLock lock(m_lock);
    if (m_queue.empty())
        return m_lastData ? Next::Complete : Next::NoneYet;
    m_reading = std::move(m_queue.front());
    m_queue.pop_front();
    m_readPosition = 0;
    return Next::Taken;
}

WebBuffer::~WebBuffer()
{
    QV::CAutoLock lock(m_lock);
    if (!m_finished)
        m_abandoned = true;
}

bool StreamBuffer::Write(const void* data, DWORD count, DWORD* written)
{
    // A count of 0 skips both calls, so no chunk is opened for it.
    if (count > 0)
        std::memcpy(m_buffer->Reserve(count), data, count);
    if (written != nullptr)
        *written = count;
    return true;
}

ULONGLONG StreamBuffer::Seek(int, LONGLONG) { return 0; }
