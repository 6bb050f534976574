// Reads one photo-service answer with expat into its response object while
// the document streams past; no tree is kept. A parser serves one request on
// one thread: made, Fetch or Parse once, read through its target, destroyed.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "base/stream.h"
#include "flickr/response.h"

struct XML_ParserStruct;
class InternetStream;

class XmlParserBase {
public:
    XmlParserBase(const XmlParserBase&) = delete;
    XmlParserBase& operator=(const XmlParserBase&) = delete;
    virtual ~XmlParserBase();

    // Parses the whole stream into the target, in reads of 65,536 bytes. True
    // when the stream was read to its end and the document was well formed
    // to it, its root element closed; else false with the error text ("Parse
    // error at line %d, column %d\n" for the XML) and the target's ok flag
    // cleared, whatever the document said before it broke off. Whether the
    // service granted the call is the target's ok flag.
    bool Parse(QV::IStreamIn& stream);
    // Parse over the answer of a request; a request that failed fails the
    // parse too. When no whole answer of the service came, the target's
    // failure says why: the request's failure, that the answer broke off, or
    // that it is none of the service's.
    bool ParseAnswer(InternetStream& stream);
    // Stays with the parser; never shown to the user.
    const std::wstring& GetErrorText() const { return m_errorText; }

protected:
    explicit XmlParserBase(Response& target);
    // Opens the address under the limits of an answer and parses what comes;
    // false when it cannot be opened (the target's failure says why).
    bool FetchInto(const std::wstring& address);

private:
    static void OnStartElement(void* user, const char* name, const char** attributes);
    static void OnEndElement(void* user, const char* name);
    static void OnCharacterData(void* user, const char* text, int length);
    // Runs a handler of the target; an exception stops the parser and is
    // thrown again once the parser has returned.
    template <class Call>
    void Forward(Call call);
    // An XML error (or a handler's exception, thrown again).
    bool Fail();
    // A parse that failed for `errorText`: the target's yes no longer counts.
    bool Broken(const std::wstring& errorText);

    XML_ParserStruct* m_parser;
    // Elements open, and whether the root element has closed.
    int m_depth = 0;
    bool m_rootClosed = false;
    std::wstring m_errorText;
    Response& m_target;
    std::exception_ptr m_exception;
};

template <class T>
class XmlParser final : public XmlParserBase {
public:
    explicit XmlParser(T& target) : XmlParserBase(target) {}

    // The answer of a GET. The upload's answer is parsed from its own request.
    bool Fetch(const std::wstring& address)
        requires(!std::is_same_v<T, UploadResponse>)
    {
        return FetchInto(address);
    }
};
