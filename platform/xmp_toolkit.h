// The XMP Toolkit (exempi) for the program: starting and stopping it for the
// whole process (the Application calls these from its start-up and shut-down
// steps), registering namespaces and one parsed metadata object. Texts are
// UTF-8 throughout, the only encoding the toolkit takes. XmpPacket builds the
// program's property access on top of this.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct _Xmp;  // the toolkit's metadata object
struct _XmpIterator;

namespace QV::Platform {

// Throws std::runtime_error with the toolkit's error code when it cannot start.
void InitialiseXmpToolkit();
void TerminateXmpToolkit();

// An error the toolkit reports: a property of another form than the operation
// expects, an unregistered namespace, an empty name...
class XMP_Error : public std::runtime_error {
public:
    XMP_Error(int id, const std::string& operation);
    // The toolkit's error code (negative).
    int GetID() const { return m_id; }

private:
    int m_id;
};

// The toolkit's error codes that the program raises itself.
constexpr int kXmpErrBadParam = -4;
constexpr int kXmpErrBadXPath = -102;

// The toolkit's property options, as far as the program reads them.
constexpr uint32_t kXmpPropValueIsStruct = 0x100;
constexpr uint32_t kXmpPropValueIsArray = 0x200;  // an unordered array when alone
constexpr uint32_t kXmpPropArrayIsOrdered = 0x400;
constexpr uint32_t kXmpPropArrayIsAlternate = 0x800;
constexpr uint32_t kXmpPropArrayIsAltText = 0x1000;
constexpr uint32_t kXmpPropCompositeMask = 0x1F00;
// Set on the nodes an iterator reports for a namespace's schema.
constexpr uint32_t kXmpSchemaNode = 0x80000000;

// The namespace URI of the camera-raw saved settings, as the toolkit names it.
std::string CameraRawSavedSettingsNamespace();

// Registering a namespace again is harmless. Throws XMP_Error.
void RegisterXmpNamespace(const std::string& uri, const std::string& prefix);

// One metadata object. Operations on a property that is missing answer
// "not found"; the toolkit's errors are thrown as XMP_Error.
class XmpMeta {
public:
    XmpMeta();  // empty; throws std::bad_alloc when the toolkit cannot make one
    ~XmpMeta();
    XmpMeta(const XmpMeta&) = delete;
    XmpMeta& operator=(const XmpMeta&) = delete;

    // Parses a packet (with or without its wrapper); false when the text is
    // not XMP, and then the object holds nothing.
    bool Parse(std::string_view packet);
    // A packet with the wrapper and the toolkit's default padding.
    std::string Serialize() const;

    bool GetProperty(const std::string& ns, const std::string& name, std::string& value,
                     uint32_t* options = nullptr) const;
    void SetProperty(const std::string& ns, const std::string& name, const std::string& value,
                     uint32_t options = 0);
    void DeleteProperty(const std::string& ns, const std::string& name);
    // `actualLang`, when given, receives the language of the item found.
    bool GetLocalizedText(const std::string& ns, const std::string& name, const std::string& genericLang,
                          const std::string& specificLang, std::string& value,
                          std::string* actualLang = nullptr) const;
    void SetLocalizedText(const std::string& ns, const std::string& name, const std::string& genericLang,
                          const std::string& specificLang, const std::string& value);
    // Items count from 1; false past the last one.
    bool GetArrayItem(const std::string& ns, const std::string& name, int index, std::string& value,
                      uint32_t* options = nullptr) const;
    void AppendArrayItem(const std::string& ns, const std::string& name, uint32_t arrayOptions,
                         const std::string& value);

private:
    friend class XmpIterator;
    _Xmp* m_xmp;
};

// Visits every node of a metadata object, depth first, with the toolkit's
// default options: each namespace's schema node (kXmpSchemaNode) and then its
// properties, their items, fields and qualifiers. The object must outlive it.
class XmpIterator {
public:
    struct Node {
        std::string ns;    // the schema's namespace URI
        std::string path;  // the property path; empty for a schema node
        std::string value; // empty for containers
        uint32_t options = 0;
    };

    // Throws XMP_Error when the toolkit cannot make one.
    explicit XmpIterator(const XmpMeta& meta);
    ~XmpIterator();
    XmpIterator(const XmpIterator&) = delete;
    XmpIterator& operator=(const XmpIterator&) = delete;

    // False after the last node; the toolkit's errors are thrown as XMP_Error.
    bool Next(Node& node);
    // The children of the node Next gave last are not visited.
    void SkipSubtree();

private:
    _XmpIterator* m_iterator;
};

} // namespace QV::Platform
