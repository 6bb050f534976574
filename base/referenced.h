// Intrusive reference counting (QV::Referenced, RefObj, ScopeObj, RefPtr), the
// scoped lock and flag, and the counted temporary buffers. Pages, folders,
// folder items, loaders and surface locks are shared between threads this way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/critical_section.h"

namespace QV {

// A counted object: the count starts at 0, and the Release that brings it back
// to 0 deletes the object on the releasing thread.
class Referenced {
public:
    Referenced() = default;
    Referenced(const Referenced&) : m_count(0) {}
    Referenced& operator=(const Referenced&) { return *this; }

    void AddRef() const { m_count.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t RefCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    virtual ~Referenced() = default;

private:
    mutable std::atomic<int32_t> m_count{0};
};

// The heap form of a counted class T; a new one has count 0.
template <typename T>
class RefObj final : public T {
public:
    template <typename... Args>
    explicit RefObj(Args&&... args) : T(std::forward<Args>(args)...) {}
    ~RefObj() override = default;
};

// T built in a scope (a local or a member): it holds one reference of its own,
// so lending it to code that takes and drops references never deletes it.
template <typename T>
class ScopeObj final : public T {
public:
    template <typename... Args>
    explicit ScopeObj(Args&&... args) : T(std::forward<Args>(args)...) { this->AddRef(); }
    ~ScopeObj() override = default;
};

// A holder of one counted pointer; null is a valid value. Not safe to assign
// from two threads at once: each thread uses its own holder.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a reference to p (the first holder of a new RefObj gives it count 1).
    RefPtr(T* p) { Assign(p); }
    RefPtr(const RefPtr& other) { Assign(other.m_p); }
    RefPtr(RefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <typename U>
    RefPtr(const RefPtr<U>& other) { Assign(other.get()); }
    ~RefPtr() { Release(); }

    // Takes a pointer that already carries a reference, without adding one.
    static RefPtr Attach(T* p)
    {
        RefPtr holder;
        holder.m_p = p;
        return holder;
    }

    RefPtr& operator=(const RefPtr& other)
    {
        Assign(other.m_p);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept
    {
        if (this != &other) {
            Release();
            m_p = std::exchange(other.m_p, nullptr);
        }
        return *this;
    }
    RefPtr& operator=(T* p)
    {
        Assign(p);
        return *this;
    }

    // Adds a reference to the new object before releasing the old one, so
    // assigning a holder to itself is safe.
    void Assign(T* p)
    {
        if (p != nullptr)
            p->AddRef();
        T* old = m_p;
        m_p = p;
        if (old != nullptr)
            old->Release();
    }

    void Release()
    {
        if (m_p != nullptr)
            std::exchange(m_p, nullptr)->Release();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    operator T*() const { return m_p; }
    bool IsNull() const { return m_p == nullptr; }

private:
    T* m_p = nullptr;
};

// Enters a critical section for the length of a scope, also when an exception passes.
class CAutoLock {
public:
    explicit CAutoLock(CComAutoCriticalSection* section) : m_section(section) { m_section->Lock(); }
    explicit CAutoLock(CComAutoCriticalSection& section) : CAutoLock(&section) {}
    ~CAutoLock() { m_section->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CComAutoCriticalSection* m_section;
};

// Clears its owner's flag (set to true just before) when the scope ends.
class ScopeFlag {
public:
    explicit ScopeFlag(bool* flag) : m_flag(flag) {}
    ~ScopeFlag() { *m_flag = false; }
    ScopeFlag(const ScopeFlag&) = delete;
    ScopeFlag& operator=(const ScopeFlag&) = delete;

private:
    bool* m_flag;
};

// Temporary buffers counted in TempBufferBytes. Each block keeps its size, so a
// release subtracts exactly what its allocation added and the count always
// equals the bytes of the live blocks.
void* AllocCounted(std::size_t bytes);
void* ReallocCounted(void* block, std::size_t bytes);
wchar_t* DuplicateString(const wchar_t* text);
void FreeCountedBlock(void* block);

template <typename T>
void FreeCounted(T*& block)
{
    FreeCountedBlock(const_cast<void*>(static_cast<const void*>(block)));
    block = nullptr;
}

} // namespace QV
