/*
 * Feeds bytes to the platform's checksum and keeps its hexadecimal text. The calls go in order:
 * update as often as needed, finalize once, then hex_digest. One flag keeps that order, and a call
 * out of turn changes nothing.
 */
#include "base/md5.h"

#include <cstring>
#include <iostream>

MD5::MD5(const char* text) : MD5()
{
    update(text, static_cast<uint32_t>(std::strlen(text)));
    finalize();
}

void MD5::update(const unsigned char* bytes, uint32_t length)
{
    if (m_finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    m_checksum.Update(bytes, length);
}

void MD5::update(const char* bytes, uint32_t length)
{
    update(reinterpret_cast<const unsigned char*>(bytes), length);
}

void MD5::finalize()
{
    if (m_finalized) {
        std::cerr << "MD5::finalize:  Already finalized this digest!" << std::endl;
        return;
    }
    m_digest = m_checksum.HexDigest();
    // From here on update is refused and hex_digest answers the stored text.
    m_finalized = true;
}

std::string MD5::hex_digest() const
{
    if (!m_finalized) {
        std::cerr << "MD5::hex_digest:  Can't get digest if you haven't " << "finalized the digest!" << std::endl;
        return {};
    }
    return m_digest;
}
