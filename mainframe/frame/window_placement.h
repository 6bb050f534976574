// The main window's placement as the settings keep it ("WindowRect"): a
// 44-byte record of eleven 32-bit little-endian fields (length, flags, show
// command, minimised position, maximised position, normal rectangle), and the
// start-up rules applied to a stored one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/win_types.h"

struct WindowPlacement {
    static constexpr std::size_t kRecordSize = 44;
    static constexpr UINT kShowMinimized = 2;
    static constexpr UINT kShowNormal = 1;
    static constexpr UINT kShowMaximized = 3;
    static constexpr UINT kShowDefault = 10;

    UINT length = kRecordSize;
    UINT flags = 0;
    UINT showCmd = kShowNormal;
    POINT minPosition{-1, -1};
    POINT maxPosition{-1, -1};
    RECT normalPosition{0, 0, 0, 0};

    using Record = std::array<uint8_t, kRecordSize>;
    Record ToRecord() const;
    // Null when the bytes are not a whole record.
    static std::optional<WindowPlacement> FromRecord(const uint8_t* data, std::size_t size);

    // A stored placement before it is applied: a minimised window starts
    // shown by default, and a normal rectangle that overlaps the display
    // (0, 0)-(width, height) is cut to it (one entirely outside is kept).
    void AdjustForStart(int displayWidth, int displayHeight);
    bool HasNormalPosition() const
    {
        return normalPosition.right > normalPosition.left && normalPosition.bottom > normalPosition.top;
    }
    bool IsMaximized() const { return showCmd == kShowMaximized; }
};
