// Uniform pixel access to one page whatever its pixel format: single pixels and
// runs of a row as 32-bit values (palette indices for the paletted formats),
// rows rendered as displayable colours, and the page rectangle. Drawing,
// scaling, conversions, filters and several loaders work through it.
// Nothing is locked: a lock only keeps a counted reference to the page.
#pragma once

#include <cstdint>

#include "base/referenced.h"
#include "imaging/page.h"
#include "platform/win_types.h"

namespace QV {

// Coordinates are relative to the page's top-left corner; callers keep
// 0 <= x, x + count <= width and 0 <= y < height: nothing is checked.
class IImageSurfaceLock : public Referenced {
public:
    virtual uint32_t GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, const uint32_t* value) = 0;
    virtual void GetLine(uint32_t* dst, int y, int x, int count) = 0;
    virtual void SetLine(const uint32_t* src, int y, int x, int count) = 0;
    // GetLine, then palette indices looked up and alpha composited over the
    // page's background colour (top byte 0 after compositing).
    virtual void RenderLine(uint32_t* dst, int y, int x, int count) = 0;
    // The page rectangle in image coordinates.
    virtual RECT GetRect() = 0;
};

class CImageLockBase : public IImageSurfaceLock {
public:
    // A lock of the class that matches the page's format; null for an unknown
    // format or when no lock can be made.
    static RefPtr<IImageSurfaceLock> Create(const Page& page);

    void RenderLine(uint32_t* dst, int y, int x, int count) override;
    RECT GetRect() override { return m_page.GetRect(); }

protected:
    explicit CImageLockBase(const Page& page) : m_page(page) {}
    uint8_t* Row(int y) const { return m_page.GetRow(y); }

    Page m_page;
};

// One class per pixel format; Create picks them.

// Format 0, 1-bit indices.
class CImageLock1 : public CImageLockBase {
public:
    explicit CImageLock1(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 1, 2-bit indices.
class CImageLock2 : public CImageLockBase {
public:
    explicit CImageLock2(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 2, 4-bit indices.
class CImageLock4 : public CImageLockBase {
public:
    explicit CImageLock4(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 3, 8-bit indices.
class CImageLock8 : public CImageLockBase {
public:
    explicit CImageLock8(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 4, 8-bit indices, alpha in the palette.
class CImageLock8Alpha : public CImageLockBase {
public:
    explicit CImageLock8Alpha(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 5, 8-bit grey.
class CImageLock8GrayScale : public CImageLockBase {
public:
    explicit CImageLock8GrayScale(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 6, 16-bit 5-5-5.
class CImageLock555 : public CImageLockBase {
public:
    explicit CImageLock555(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 7, 16-bit 5-6-5.
class CImageLock565 : public CImageLockBase {
public:
    explicit CImageLock565(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 8, blue, green, red.
class CImageLock24 : public CImageLockBase {
public:
    explicit CImageLock24(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 9, 32-bit without alpha.
class CImageLock32 : public CImageLockBase {
public:
    explicit CImageLock32(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

// Format 10, 32-bit with alpha.
class CImageLock32Alpha : public CImageLockBase {
public:
    explicit CImageLock32Alpha(const Page& page) : CImageLockBase(page) {}
    uint32_t GetPixel(int x, int y) override;
    void SetPixel(int x, int y, const uint32_t* value) override;
    void GetLine(uint32_t* dst, int y, int x, int count) override;
    void SetLine(const uint32_t* src, int y, int x, int count) override;
};

} // namespace QV
