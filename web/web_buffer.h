// The bytes of one answer of the program's URL scheme, on their way from the
// page generator that writes them to the web view that reads them: a queue of
// chunks. The generator reserves and fills bytes (Append, Reserve, or a
// StreamBuffer over the buffer), every flush queues the chunk it filled and
// tells the data callback how many bytes were queued, and the reader drains
// the queue with Read. The writer's chunk belongs to the writing thread and
// the chunk being read to the reader; the lock guards the queue and the flags.
#pragma once

#include <deque>
#include <memory>
#include <string_view>

#include "base/referenced.h"
#include "base/stream.h"
#include "platform/critical_section.h"
#include "platform/win_types.h"

class WebBuffer : public QV::Referenced {
public:
    // Called on the writing thread, with no lock held, with the number of
    // bytes just queued (0 for a flush that queued nothing); its answer is ignored.
    using DataCallback = HRESULT (*)(void* context, DWORD bytes);
    // Small pieces are gathered up to this size before they are announced.
    static constexpr DWORD kChunkSize = 1024;

    WebBuffer() = default;
    WebBuffer(const WebBuffer&) = delete;
    WebBuffer& operator=(const WebBuffer&) = delete;

    // Installs the callback and keeps `owner` (its context) alive as long as
    // the buffer, so a generator still writing cannot outlive it.
    void SetDataCallback(DataCallback callback, void* context, QV::RefPtr<const QV::Referenced> owner);

    // The text as UTF-8, without terminator; nothing for an empty text.
    void Append(std::wstring_view text);
    // `count` writable bytes: behind the used bytes of the current chunk when
    // they fit into it, else at the start of a new chunk of at least
    // kChunkSize bytes, after the current one was flushed. Throws
    // std::bad_alloc when memory runs out.
    BYTE* Reserve(DWORD count);
    // Queues the current chunk and records whether it is the last one, then
    // tells the callback. Does nothing once the buffer is abandoned.
    void Flush(bool last);
    // The generator's last step: the final flush, then the finished mark.
    void Finish();
    // The reader went away: later flushes queue and tell nothing, and what is
    // queued is freed. Nothing changes once the buffer is finished.
    void Abandon();

    bool IsLastData() const;
    bool IsFinished() const;
    bool IsAbandoned() const;

    // Copies up to `count` queued bytes to `destination` and counts them in
    // `read`: S_OK when `count` bytes were copied, or fewer but more are to
    // come; E_PENDING when nothing was copied and more is to come; S_FALSE
    // when the last byte has been read (`read` may still be above 0).
    HRESULT Read(ULONG& read, void* destination, ULONG count);

protected:
    ~WebBuffer() override;

private:
    struct Chunk {
        std::unique_ptr<BYTE[]> data;
        DWORD length = 0;
    };
    enum class Next { Taken, NoneYet, Complete };

    // Moves the oldest queued chunk to the reader's side.
    Next NextChunk();

    mutable CComAutoCriticalSection m_lock;
    DataCallback m_callback = nullptr;
    void* m_context = nullptr;
    QV::RefPtr<const QV::Referenced> m_owner;
    // The writer's side.
    Chunk m_current;
    DWORD m_currentCapacity = 0;
    // Guarded by the lock.
    std::deque<Chunk> m_queue;
    bool m_lastData = false;
    bool m_abandoned = false;
    bool m_finished = false;
    // The reader's side.
    Chunk m_reading;
    DWORD m_readPosition = 0;
};

// An output stream over a request's buffer, for generators that write binary
// output with the program's writers (a JPEG picture). It cannot seek and has
// no size or name; closing and flushing leave the buffer to the generator.
class StreamBuffer final : public QV::IStreamOut {
public:
    explicit StreamBuffer(WebBuffer& buffer) : m_buffer(&buffer) {}

    bool Write(const void* data, DWORD count, DWORD* written) override;
    bool Flush() override { return true; }
    ULONGLONG Seek(int origin, LONGLONG distance) override;
    ULONGLONG GetSize(ULONGLONG& size) override { return size = 0; }
    void GetFileName(std::wstring& name) override { name.clear(); }
    bool Abort() override { return true; }
    bool Close(QV::IStatus*) override { return true; }

private:
    QV::RefPtr<WebBuffer> m_buffer;
};
