/*
 * Feeds a stream to expat block by block and passes each parsing event to the response object.
 * Expat's callbacks go through Forward, which holds back a handler's exception until expat has
 * returned and Fail can throw it again. ParseAnswer adds the reason for a failure, and FetchInto
 * opens the request first and notes a cancelled call.
 */
#include "flickr/xml_parser.h"

#include <expat.h>

#include <utility>

#include "base/text_format.h"
#include "flickr/internet_stream.h"

namespace {

constexpr int kReadSize = 65536;

} // namespace

XmlParserBase::XmlParserBase(Response& target) : m_parser(XML_ParserCreate(nullptr)), m_target(target) {}

XmlParserBase::~XmlParserBase()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
}

// Depth, closed root and parser state are not reset here, so one object parses one document.
bool XmlParserBase::Parse(QV::IStreamIn& stream)
{
    if (m_parser == nullptr)
        return false;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlParserBase::OnStartElement, &XmlParserBase::OnEndElement);
    XML_SetCharacterDataHandler(m_parser, &XmlParserBase::OnCharacterData);
    for (;;) {
        // The buffer belongs to expat and saves a copy; a new one must be asked for before each
        // XML_ParseBuffer.
        void* buffer = XML_GetBuffer(m_parser, kReadSize);
        if (buffer == nullptr)
            return Fail();
        DWORD read = 0;
        if (!stream.Read(buffer, kReadSize, &read))
            return Broken(L"The answer could not be read to its end.\n");
        if (read == 0)
            break;
        if (XML_ParseBuffer(m_parser, static_cast<int>(read), XML_FALSE) == XML_STATUS_ERROR)
            return Fail();
    }
    // The final call fails a document cut inside its root element; the root's
    // own end is checked as well, so that nothing but a closed root counts.
    if (XML_ParseBuffer(m_parser, 0, XML_TRUE) == XML_STATUS_ERROR)
        return Fail();
    if (!m_rootClosed)
        return Broken(L"The answer ends before its root element.\n");
    return true;
}

bool XmlParserBase::ParseAnswer(InternetStream& stream)
{
    bool parsed = Parse(stream);
    const std::wstring failure = stream.GetFailure();
    // The order matters: a transfer failure outranks an unknown answer, which outranks a damaged
    // one, so the user gets the earliest cause.
    if (!failure.empty()) {
        // Even a document that looks whole is not the service's answer when
        // its transfer broke off.
        m_target.ok = false;
        parsed = false;
        m_target.failure = failure;
    } else if (!m_target.rspSeen) {
        m_target.failure = L"The server's answer is not one of the photo service.";
    } else if (!parsed) {
        m_target.failure = L"The server's answer broke off or is damaged.";
    }
    return parsed;
}

bool XmlParserBase::FetchInto(const std::wstring& address)
{
    InternetStreamIn stream;
    bool parsed = false;
    if (stream.Open(address, GetFlickrTransferLimits().answer))
        parsed = ParseAnswer(stream);
    else
        m_target.failure = stream.GetFailure();
    const ServiceCallCancel* call = ServiceCallCancel::Current();
    // A cancel that comes after a whole answer was parsed does not mark it cancelled.
    if (call != nullptr && call->IsCancelled() && !parsed)
        m_target.cancelled = true;
    return parsed;
}

bool XmlParserBase::Fail()
{
    // The exchange empties the member before throwing, so the same exception is not thrown twice.
    if (m_exception)
        std::rethrow_exception(std::exchange(m_exception, nullptr));
    return Broken(QV::Format(L"Parse error at line %d, column %d\n", static_cast<int>(XML_GetCurrentLineNumber(m_parser)),
                             static_cast<int>(XML_GetCurrentColumnNumber(m_parser))));
}

bool XmlParserBase::Broken(const std::wstring& errorText)
{
    m_errorText = errorText;
    m_target.ok = false;
    return false;
}

template <class Call>
void XmlParserBase::Forward(Call call)
{
    // Expat may still make some callbacks after being stopped; they must not reach the target.
    if (m_exception)
        return;
    try {
        call(m_target);
    } catch (...) {
        // An exception must not unwind through expat's C frames. Stopping without resume makes
        // XML_ParseBuffer report an error, which leads Parse to Fail.
        m_exception = std::current_exception();
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void XmlParserBase::OnStartElement(void* user, const char* name, const char** attributes)
{
    auto* self = static_cast<XmlParserBase*>(user);
    ++self->m_depth;
    self->Forward([&](Response& target) { target.OnStartElement(name, attributes); });
}

void XmlParserBase::OnEndElement(void* user, const char* name)
{
    auto* self = static_cast<XmlParserBase*>(user);
    // Counted outside Forward, so it does not depend on the handler. A root with one child runs 1,
    // 2, 1, 0, and only the 0 closes the document.
    if (--self->m_depth == 0)
        self->m_rootClosed = true;
    self->Forward([&](Response& target) { target.OnEndElement(name); });
}

void XmlParserBase::OnCharacterData(void* user, const char* text, int length)
{
    // The text is not null-terminated and is valid only during this call; one run of text may
    // arrive in several pieces.
    static_cast<XmlParserBase*>(user)->Forward(
        [&](Response& target) { target.OnCharacterData(std::string_view(text, static_cast<std::size_t>(length))); });
}
