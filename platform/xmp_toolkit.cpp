/*
 * Wraps exempi's C calls in objects that own their handles, and turns its false results and error
 * codes into return values and exceptions. Lookups go through FoundOrThrow, so a missing item is
 * false and a real error an XMP_Error; calls that have to work go through SucceedOrThrow. Texts
 * arrive in an XmpString and reach the caller only after the call succeeded. XmpIterator walks the
 * tree of an XmpMeta it borrows. InitialiseXmpToolkit has to run before the rest, namespace
 * registration included.
 */
#include "platform/xmp_toolkit.h"

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace QV::Platform {

namespace {

// The toolkit's strings, freed when they leave scope.
struct XmpString {
    XmpString() : string(xmp_string_new())
    {
        if (string == nullptr)
            throw std::bad_alloc();
    }
    ~XmpString() { xmp_string_free(string); }
    XmpString(const XmpString&) = delete;
    XmpString& operator=(const XmpString&) = delete;

    std::string Text() const { return std::string(xmp_string_cstr(string), xmp_string_len(string)); }

    XmpStringPtr string;
};

// The toolkit answers false both for "not there" and for an error; its error
// code (kept per thread, reset by every call) tells the two apart.
bool FoundOrThrow(bool found, const char* operation)
{
    if (!found) {
        // Read before another toolkit call can reset it; 0 means the item is simply absent.
        const int error = xmp_get_error();
        if (error != 0)
            throw XMP_Error(error, operation);
    }
    return found;
}

// For calls where false is not an ordinary answer, so there is no "not found" to tell apart.
void SucceedOrThrow(bool done, const char* operation)
{
    if (!done)
        throw XMP_Error(xmp_get_error(), operation);
}

} // namespace

void InitialiseXmpToolkit()
{
    // A plain runtime_error, so a handler for XMP_Error does not catch it.
    if (!xmp_init())
        throw std::runtime_error("XMP Toolkit initialisation failed (error " + std::to_string(xmp_get_error()) + ")");
}

void TerminateXmpToolkit()
{
    xmp_terminate();
}

// Code -102 from GetProperty reads "XMP Toolkit error -102 in GetProperty"; m_id keeps the number
// for callers that branch on it.
XMP_Error::XMP_Error(int id, const std::string& operation)
    : std::runtime_error("XMP Toolkit error " + std::to_string(id) + " in " + operation)
    , m_id(id)
{
}

void RegisterXmpNamespace(const std::string& uri, const std::string& prefix)
{
    // Receives the prefix the toolkit really registered, which can differ from the one asked for;
    // it is not passed on.
    XmpString registered;
    SucceedOrThrow(xmp_register_namespace(uri.c_str(), prefix.c_str(), registered.string), "RegisterNamespace");
}

XmpMeta::XmpMeta() : m_xmp(xmp_new_empty())
{
    if (m_xmp == nullptr)
        throw std::bad_alloc();
}

XmpMeta::~XmpMeta()
{
    xmp_free(m_xmp);
}

bool XmpMeta::Parse(std::string_view packet)
{
    // The length goes along, so the packet needs no terminating null.
    if (xmp_parse(m_xmp, packet.data(), packet.size()))
        return true;
    // A failed parse may leave part of the tree behind.
    xmp_free(std::exchange(m_xmp, xmp_new_empty()));
    // The old tree is already freed and m_xmp holds its replacement, or null when none could be
    // made.
    if (m_xmp == nullptr)
        throw std::bad_alloc();
    return false;
}

std::string XmpMeta::Serialize() const
{
    XmpString packet;
    SucceedOrThrow(xmp_serialize(m_xmp, packet.string, 0, 0), "SerializeToBuffer");
    return packet.Text();
}

bool XmpMeta::GetProperty(const std::string& ns, const std::string& name, std::string& value,
                          uint32_t* options) const
{
    XmpString text;
    uint32_t bits = 0;
    if (!FoundOrThrow(xmp_get_property(m_xmp, ns.c_str(), name.c_str(), text.string, &bits), "GetProperty"))
        return false;
    // The caller's value and options change only when the property was found.
    value = text.Text();
    if (options != nullptr)
        *options = bits;
    return true;
}

void XmpMeta::SetProperty(const std::string& ns, const std::string& name, const std::string& value, uint32_t options)
{
    SucceedOrThrow(xmp_set_property(m_xmp, ns.c_str(), name.c_str(), value.c_str(), options), "SetProperty");
}

void XmpMeta::DeleteProperty(const std::string& ns, const std::string& name)
{
    SucceedOrThrow(xmp_delete_property(m_xmp, ns.c_str(), name.c_str()), "DeleteProperty");
}

bool XmpMeta::GetLocalizedText(const std::string& ns, const std::string& name, const std::string& genericLang,
                               const std::string& specificLang, std::string& value, std::string* actualLang) const
{
    XmpString text;
    XmpString language;
    // The language string goes before the text; both have the same type, so a swap would compile.
    if (!FoundOrThrow(xmp_get_localized_text(m_xmp, ns.c_str(), name.c_str(), genericLang.c_str(),
                                             specificLang.c_str(), language.string, text.string, nullptr),
                      "GetLocalizedText"))
        return false;
    value = text.Text();
    if (actualLang != nullptr)
        *actualLang = language.Text();
    return true;
}

void XmpMeta::SetLocalizedText(const std::string& ns, const std::string& name, const std::string& genericLang,
                               const std::string& specificLang, const std::string& value)
{
    SucceedOrThrow(xmp_set_localized_text(m_xmp, ns.c_str(), name.c_str(), genericLang.c_str(),
                                          specificLang.c_str(), value.c_str(), 0),
                   "SetLocalizedText");
}

bool XmpMeta::GetArrayItem(const std::string& ns, const std::string& name, int index, std::string& value,
                           uint32_t* options) const
{
    XmpString text;
    uint32_t bits = 0;
    if (!FoundOrThrow(xmp_get_array_item(m_xmp, ns.c_str(), name.c_str(), index, text.string, &bits),
                      "GetArrayItem"))
        return false;
    value = text.Text();
    if (options != nullptr)
        *options = bits;
    return true;
}

void XmpMeta::AppendArrayItem(const std::string& ns, const std::string& name, uint32_t arrayOptions,
                              const std::string& value)
{
    // arrayOptions gives the form of the array should the toolkit have to create it; the last 0
    // makes the new item a plain value.
    SucceedOrThrow(xmp_append_array_item(m_xmp, ns.c_str(), name.c_str(), arrayOptions, value.c_str(), 0),
                   "AppendArrayItem");
}

std::string CameraRawSavedSettingsNamespace() { return NS_CAMERA_RAW_SAVED_SETTINGS; }

// Null for schema and property starts the walk at the whole object; meta keeps ownership of its
// handle.
XmpIterator::XmpIterator(const XmpMeta& meta)
    : m_iterator(xmp_iterator_new(meta.m_xmp, nullptr, nullptr, XMP_ITER_PROPERTIES))
{
    if (m_iterator == nullptr)
        throw XMP_Error(xmp_get_error(), "XMPIterator");
}

XmpIterator::~XmpIterator()
{
    xmp_iterator_free(m_iterator);
}

bool XmpIterator::Next(Node& node)
{
    XmpString ns;
    XmpString path;
    XmpString value;
    uint32_t options = 0;
    // The end of the walk is false with error code 0, and node then stays as the previous call
    // filled it.
    if (!FoundOrThrow(xmp_iterator_next(m_iterator, ns.string, path.string, value.string, &options), "Next"))
        return false;
    node.ns = ns.Text();
    node.path = path.Text();
    node.value = value.Text();
    node.options = options;
    return true;
}

void XmpIterator::SkipSubtree()
{
    // Acts on the iterator's current position, so it belongs between the Next that gave the node
    // and the following one.
    SucceedOrThrow(xmp_iterator_skip(m_iterator, XMP_ITER_SKIPSUBTREE), "Skip");
}

} // namespace QV::Platform
