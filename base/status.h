// The progress and status sink of long operations: loaders, filters, zipping,
// uploads and batch tools report through it and poll IsCancelled between steps.
// CNullStatus ignores everything; g_NullStatus is its one shared instance.
#pragma once

#include <string>

namespace QV {

class IStatus {
public:
    virtual void SetItemText(const std::wstring& text) = 0;
    // Same meaning as SetItemText in every implementation.
    virtual void SetItemName(const std::wstring& text) = 0;
    virtual void SetItemError(const std::wstring& text) = 0;
    virtual void SetStatusText(const std::wstring& text) = 0;
    virtual void AddItem(const std::wstring& name) = 0;
    virtual void Progress(int position, int total) = 0;
    virtual bool IsCancelled() = 0;
    virtual void ItemProgress(int position, int total) = 0;
    virtual void SetMessageText(const std::wstring& text) = 0;

protected:
    // Never deleted through the interface.
    ~IStatus() = default;
};

class CNullStatus final : public IStatus {
public:
    constexpr CNullStatus() = default;
    void SetItemText(const std::wstring&) override {}
    void SetItemName(const std::wstring&) override {}
    void SetItemError(const std::wstring&) override {}
    void SetStatusText(const std::wstring&) override {}
    void AddItem(const std::wstring&) override {}
    void Progress(int, int) override {}
    bool IsCancelled() override { return false; }
    void ItemProgress(int, int) override {}
    void SetMessageText(const std::wstring&) override {}
};

// Stateless, so it is safe from any thread and needs no place in the start-up order.
inline CNullStatus g_NullStatus;

} // namespace QV
