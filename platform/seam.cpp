/*
 * Keeps one process-wide list of the live seams: constructing a SeamBase adds it, destroying it
 * removes it, and the lookups and the once-only trace line share the list's mutex.
 */
#include "platform/seam.h"

#include <algorithm>

namespace QV {

namespace {

std::mutex& RegistryMutex()
{
    // Made on first use, within a seam's constructor, so that a seam with static storage in any
    // source file finds it ready and is destroyed before it.
    static std::mutex mutex;
    return mutex;
}

std::vector<const SeamBase*>& Registry()
{
    static std::vector<const SeamBase*> seams;
    return seams;
}

} // namespace

SeamBase::SeamBase(const char* name) : m_name(name)
{
    std::lock_guard lock(RegistryMutex());
    Registry().push_back(this);
}

SeamBase::~SeamBase()
{
    std::lock_guard lock(RegistryMutex());
    auto& seams = Registry();
    seams.erase(std::remove(seams.begin(), seams.end(), this), seams.end());
}

std::vector<const SeamBase*> SeamBase::All()
{
    std::lock_guard lock(RegistryMutex());
    return Registry();
}

const SeamBase* SeamBase::Find(const std::string& name)
{
    std::lock_guard lock(RegistryMutex());
    for (const SeamBase* seam : Registry())
        if (name == seam->GetName())
            return seam;
    return nullptr;
}

void SeamBase::ReportUnfilled() const
{
    std::lock_guard lock(RegistryMutex());
    if (m_reported)
        return;
    m_reported = true;
    std::fprintf(stderr, "Quorvandale: the service \"%s\" was asked for before start-up installed it\n", m_name);
}

} // namespace QV
