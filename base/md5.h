// MD5 digest (RFC 1321) as 32 lower-case hexadecimal digits; the photo-service
// client signs its requests with it. The hashing itself is GLib's, reached
// through the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/checksum.h"

class MD5 {
public:
    MD5() = default;
    // Digests the bytes of a NUL-terminated string and finalizes.
    explicit MD5(const char* text);
    MD5(const MD5&) = delete;
    MD5& operator=(const MD5&) = delete;

    // Ignored, with a line on stderr, once the digest is finalized.
    void update(const unsigned char* bytes, uint32_t length);
    void update(const char* bytes, uint32_t length);
    void finalize();
    // Empty, with a line on stderr, before finalize.
    std::string hex_digest() const;

private:
    QV::Platform::Md5Checksum m_checksum;
    std::string m_digest;
    bool m_finalized = false;
};
