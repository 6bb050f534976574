// Message digests over GLib's checksums, for the base library's MD5 (the
// photo service's request signatures). Only the digest GLib computes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

typedef struct _GChecksum GChecksum;

namespace QV::Platform {

class Md5Checksum {
public:
    Md5Checksum();
    ~Md5Checksum();
    Md5Checksum(const Md5Checksum&) = delete;
    Md5Checksum& operator=(const Md5Checksum&) = delete;

    void Update(const void* bytes, std::size_t count);
    // The digest of everything given so far, as 32 lower-case hexadecimal
    // digits; nothing can be added afterwards.
    std::string HexDigest();

private:
    struct Free {
        void operator()(GChecksum* checksum) const;
    };
    std::unique_ptr<GChecksum, Free> m_checksum;
};

} // namespace QV::Platform
