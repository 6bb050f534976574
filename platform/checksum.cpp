/*
 * Feeds bytes into one GLib MD5 checksum over any number of Update calls; HexDigest then closes it
 * and gives the digest as text.
 */
#include "platform/checksum.h"

#include "platform/glib_holders.h"

namespace QV::Platform {

void Md5Checksum::Free::operator()(GChecksum* checksum) const { GChecksumDeleter()(checksum); }

Md5Checksum::Md5Checksum() : m_checksum(g_checksum_new(G_CHECKSUM_MD5)) {}

Md5Checksum::~Md5Checksum() = default;

void Md5Checksum::Update(const void* bytes, std::size_t count)
{
    // GLib takes a signed length: large blocks go in pieces.
    const auto* data = static_cast<const guchar*>(bytes);
    while (count > 0) {
        // A block of 2.5 GiB goes as 1, 1 and 0.5 GiB.
        const std::size_t piece = count < (std::size_t{1} << 30) ? count : (std::size_t{1} << 30);
        g_checksum_update(m_checksum.get(), data, static_cast<gssize>(piece));
        data += piece;
        count -= piece;
    }
}

// The checksum owns GLib's string, so the caller gets a copy.
std::string Md5Checksum::HexDigest() { return g_checksum_get_string(m_checksum.get()); }

} // namespace QV::Platform
