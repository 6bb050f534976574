#include "base/md5.h"

#include <glib.h>

#include <cstring>
#include <iostream>

MD5::MD5() : m_checksum(g_checksum_new(G_CHECKSUM_MD5))
{
}

MD5::MD5(const char* text) : MD5()
{
    update(text, static_cast<uint32_t>(std::strlen(text)));
    finalize();
}

MD5::~MD5()
{
    g_checksum_free(m_checksum);
}

void MD5::update(const unsigned char* bytes, uint32_t length)
{
    if (m_finalized) {
        std::cerr << "MD5::update:  Can't update a finalized digest!" << std::endl;
        return;
    }
    g_checksum_update(m_checksum, bytes, length);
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
    m_digest = g_checksum_get_string(m_checksum);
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
