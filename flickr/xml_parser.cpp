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

bool XmlParserBase::Parse(QV::IStreamIn& stream)
{
    if (m_parser == nullptr)
        return false;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlParserBase::OnStartElement, &XmlParserBase::OnEndElement);
    XML_SetCharacterDataHandler(m_parser, &XmlParserBase::OnCharacterData);
    for (;;) {
        void* buffer = XML_GetBuffer(m_parser, kReadSize);
        if (buffer == nullptr)
            return Fail();
        DWORD read = 0;
        if (!stream.Read(buffer, kReadSize, &read) || read == 0)
            break;
        if (XML_ParseBuffer(m_parser, static_cast<int>(read), XML_FALSE) == XML_STATUS_ERROR)
            return Fail();
    }
    if (XML_ParseBuffer(m_parser, 0, XML_TRUE) == XML_STATUS_ERROR)
        return Fail();
    return true;
}

bool XmlParserBase::ParseAnswer(InternetStream& stream)
{
    const bool parsed = Parse(stream);
    const std::wstring failure = stream.GetFailure();
    if (!failure.empty())
        m_target.failure = failure;
    else if (!parsed || !m_target.rspSeen)
        m_target.failure = L"The server's answer is not one of the photo service.";
    return parsed;
}

bool XmlParserBase::FetchInto(const std::wstring& address)
{
    InternetStreamIn stream;
    if (!stream.Open(address, GetFlickrTransferLimits().answer)) {
        m_target.failure = stream.GetFailure();
        return false;
    }
    return ParseAnswer(stream);
}

bool XmlParserBase::Fail()
{
    if (m_exception)
        std::rethrow_exception(std::exchange(m_exception, nullptr));
    m_errorText = QV::Format(L"Parse error at line %d, column %d\n", static_cast<int>(XML_GetCurrentLineNumber(m_parser)),
                             static_cast<int>(XML_GetCurrentColumnNumber(m_parser)));
    return false;
}

template <class Call>
void XmlParserBase::Forward(Call call)
{
    if (m_exception)
        return;
    try {
        call(m_target);
    } catch (...) {
        m_exception = std::current_exception();
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void XmlParserBase::OnStartElement(void* user, const char* name, const char** attributes)
{
    static_cast<XmlParserBase*>(user)->Forward([&](Response& target) { target.OnStartElement(name, attributes); });
}

void XmlParserBase::OnEndElement(void* user, const char* name)
{
    static_cast<XmlParserBase*>(user)->Forward([&](Response& target) { target.OnEndElement(name); });
}

void XmlParserBase::OnCharacterData(void* user, const char* text, int length)
{
    static_cast<XmlParserBase*>(user)->Forward(
        [&](Response& target) { target.OnCharacterData(std::string_view(text, static_cast<std::size_t>(length))); });
}
