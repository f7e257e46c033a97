#pragma once
// The exchange XML file: a reader with the path finders the importers use, and a
// writer that produces the file's exact bytes.
//
// On disk the file is GBK declared as GB2312 (no byte-order mark); in memory every
// name and value is UTF-8. The reader also takes a file with a UTF-8 byte-order
// mark, a declared UTF-8 encoding, or a UTF-16 byte-order mark. It refuses, with a
// message naming the byte offset in the file, anything that is not well-formed:
// bad XML, not exactly one top-level element, a declaration that is not the very
// first thing or occurs twice, text outside the root, a character reference to a
// character XML does not allow (&#0; among them), and bytes that are not valid
// UTF-8 or UTF-16 in a file of those encodings. A GBK file's texts are taken byte
// for byte: a byte that starts no whole character reads as a reserved code point
// (GbkToUtf8Lossless) and the writer writes it back as that byte. Attribute values
// keep their line breaks exactly as written (no whitespace normalisation), and
// character references are decoded.
//
// Writing: the declaration and CRLF, then the tree with two blanks of indent per
// level, CRLF after every line (also after the root's end tag), childless elements
// as <Name a="v"/>, attributes in the order they were first set (empty values
// written), the five escapes &amp; &lt; &gt; &apos; &quot;, and tabs and line
// breaks in values as the character references &#9; &#10; &#13;, so that every XML
// reader reads the value back as it was (a reader turns a tab or line break that
// stands as it is in an attribute into a blank); any other control character, which
// no XML document may hold, is written as a blank. Neither reading nor writing nor
// freeing a document recurses, so any depth of nesting is safe.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace tovk {

// An element of a loaded document, or none (false).
class XmlElement {
public:
    XmlElement() = default;
    explicit XmlElement(pugi::xml_node node) : node_(node) {}

    explicit operator bool() const { return static_cast<bool>(node_); }
    friend bool operator==(const XmlElement& a, const XmlElement& b) { return a.node_ == b.node_; }

    // The element's name; "" for none.
    std::string_view Name() const { return node_.name(); }
    // The attribute whose name equals name without regard to ASCII case (the first
    // one when several do); nothing when absent. An attribute written with an empty
    // value is present.
    std::optional<std::string_view> Attr(std::string_view name) const;
    // As Attr, "" when absent.
    std::string_view AttrText(std::string_view name) const { return Attr(name).value_or(std::string_view()); }

    // The underlying node, for callers that read many attributes in one pass.
    pugi::xml_node Node() const { return node_; }

    XmlElement FirstChild() const;
    // The element after this one in its parent's children; none after the last.
    XmlElement NextSibling() const;
    XmlElement Parent() const;

private:
    pugi::xml_node node_;
};

// The element after e among its parent's children, none for none or the last.
inline XmlElement NextSibling(XmlElement e) { return e.NextSibling(); }

// The reader.
class TYQFileRW {
public:
    TYQFileRW();
    ~TYQFileRW();
    TYQFileRW(const TYQFileRW&) = delete;
    TYQFileRW& operator=(const TYQFileRW&) = delete;

    // Loads and parses the file. A blank name gives an empty document whose root
    // is "Project". Throws std::runtime_error when the file cannot be read or is
    // not well-formed; returns true otherwise.
    bool Load(std::string_view fileName);

    XmlElement Root() const;
    // The first direct child of the root named exactly name.
    XmlElement FindRootChild(std::string_view name) const;
    // The last direct child named name of the root child "ConstructionTable".
    XmlElement FindInConstructionTable(std::string_view name) const;
    // The last direct child named name of the root child "ResourceTable".
    XmlElement FindInResourceTable(std::string_view name) const;
    // Below the root child "ResourceTable": over every child named group, in
    // document order, and within it every child named name, the last one met.
    XmlElement FindInResourceGroup(std::string_view group, std::string_view name) const;

private:
    XmlElement LastChildNamed(XmlElement parent, std::string_view name) const;
    std::unique_ptr<pugi::xml_document> doc_;
    std::unique_ptr<std::string> text_;  // the UTF-8 text the document was parsed from, in place
};

// Appends value to out as an attribute value of the exchange file: the five characters
// & < > ' " become their entities, a tab, LF and CR the references &#9; &#10; &#13;,
// any other control character a blank; nothing else is changed.
void AppendXmlEscaped(std::string& out, std::string_view value);

// The writer.
class TEXML {
    struct Node;

public:
    // An element of the document being written, or none (nullptr).
    using Element = Node*;

    TEXML();
    ~TEXML();
    TEXML(const TEXML&) = delete;
    TEXML& operator=(const TEXML&) = delete;

    void SetRootName(std::string_view name);
    Element Root() { return root_; }
    Element AddRootChild(std::string_view name) { return AddChild(root_, name); }
    // A new last child of parent; nothing happens and none is returned for none.
    Element AddChild(Element parent, std::string_view name);
    // Replaces the value of an attribute of that name in its place, else appends
    // the attribute. Does nothing for none.
    void SetAttribute(Element element, std::string_view name, std::string_view value);

    // The whole file (GBK bytes).
    std::string Serialize() const;
    // Writes the file through a temporary file in the same folder and a rename.
    // A blank name writes nothing and returns false. Throws std::runtime_error when
    // the file cannot be written (nothing is left at the path then).
    bool Save(std::string_view fileName) const;

private:
    struct Node {
        std::string name;
        std::vector<std::pair<std::string, std::string>> attrs;
        Node* parent = nullptr;
        Node* firstChild = nullptr;
        Node* lastChild = nullptr;
        Node* next = nullptr;
    };
    // Every node lives here; freeing the document frees them one after another.
    std::deque<Node> nodes_;
    Node* root_;
};

}  // namespace tovk
