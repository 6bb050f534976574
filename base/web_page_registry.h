// The page generators of the program's URL scheme by page name. It starts
// empty among the process globals; the web gallery registers its page classes
// with explicit calls at start-up (no self-registering statics, which a linker
// may drop from a static library).
#pragma once

#include <functional>
#include <map>
#include <string>

class Web;
class WebBuffer;

namespace QV {

class WebPageRegistry {
public:
    // Makes a new generator over a request's buffer; the caller owns it.
    using Factory = std::function<Web*(WebBuffer* buffer)>;

    // Adds the factory of `pageName`, replacing one registered before.
    void Register(const std::wstring& pageName, Factory factory);
    // The factory of `pageName` (names compare exactly), or nullptr.
    const Factory* Find(const std::wstring& pageName) const;
    bool IsEmpty() const { return m_factories.empty(); }

private:
    std::map<std::wstring, Factory> m_factories;
};

} // namespace QV
