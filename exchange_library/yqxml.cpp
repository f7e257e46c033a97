#include "exchange_library/yqxml.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "data/base/atomic_file.h"
#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {
namespace {

enum class SourceEncoding { Gbk, Utf8, Utf16Le, Utf16Be };

// The text of the file as UTF-8, and how to map an offset in it back to the file.
struct Decoded {
    std::string utf8;
    SourceEncoding encoding = SourceEncoding::Gbk;
    size_t bomSize = 0;

    size_t FileOffset(size_t utf8Offset) const {
        std::string_view prefix = std::string_view(utf8).substr(0, std::min(utf8Offset, utf8.size()));
        switch (encoding) {
            case SourceEncoding::Gbk: return Utf8ToGbk(prefix).size();
            case SourceEncoding::Utf8: return bomSize + prefix.size();
            case SourceEncoding::Utf16Le:
            case SourceEncoding::Utf16Be: {
                size_t units = 0;
                for (unsigned char c : prefix) {
                    if ((c & 0xC0) != 0x80) ++units;   // one per character
                    if ((c & 0xF8) == 0xF0) ++units;   // a surrogate pair
                }
                return bomSize + 2 * units;
            }
        }
        return utf8Offset;
    }
};

[[noreturn]] void Fail(std::string_view file, size_t offset, std::string_view what) {
    throw std::runtime_error("XML file \"" + std::string(file) + "\" is not valid at byte " + FormatInt(static_cast<int64_t>(offset)) +
                             ": " + std::string(what));
}

// Strict UTF-16 to UTF-8 after a two-byte byte-order mark.
void DecodeUtf16(std::string_view file, std::string_view bytes, bool bigEndian, std::string& out) {
    auto unit = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    if (bytes.size() % 2 != 0) Fail(file, bytes.size() - 1, "odd number of bytes in a UTF-16 file");
    out.reserve(bytes.size() * 3 / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) Fail(file, i, "unpaired UTF-16 surrogate");
            uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) Fail(file, i, "unpaired UTF-16 surrogate");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            Fail(file, i, "unpaired UTF-16 surrogate");
        }
        AppendUtf8(out, u);
    }
}

// True when the declaration at the start of the text names UTF-8. The declaration
// is ASCII and ends at the first "?>" (neither '?' nor '>' can be a GBK trail byte).
bool DeclaresUtf8(std::string_view bytes) {
    if (bytes.substr(0, 5) != "<?xml") return false;
    size_t end = bytes.find("?>");
    std::string_view decl = bytes.substr(0, end);
    size_t e = decl.find("encoding");
    if (e == std::string_view::npos) return false;
    size_t q = decl.find_first_of("\"'", e);
    if (q == std::string_view::npos) return false;
    size_t q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos) return false;
    std::string_view enc = decl.substr(q + 1, q2 - q - 1);
    return SameAsciiNoCase(enc, "UTF-8") || SameAsciiNoCase(enc, "UTF8");
}

Decoded Decode(std::string_view file, std::string_view bytes) {
    Decoded d;
    size_t bad = 0;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        d.encoding = SourceEncoding::Utf8;
        d.bomSize = 3;
        if (!IsValidUtf8(bytes.substr(3), &bad)) Fail(file, bad + 3, "invalid UTF-8");
        d.utf8.assign(bytes.substr(3));
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        bool be = bytes[0] == '\xFE';
        d.encoding = be ? SourceEncoding::Utf16Be : SourceEncoding::Utf16Le;
        d.bomSize = 2;
        DecodeUtf16(file, bytes, be, d.utf8);
    } else if (DeclaresUtf8(bytes)) {
        d.encoding = SourceEncoding::Utf8;
        if (!IsValidUtf8(bytes, &bad)) Fail(file, bad, "invalid UTF-8");
        d.utf8.assign(bytes);
    } else {
        d.encoding = SourceEncoding::Gbk;
        if (!GbkToUtf8Checked(bytes, d.utf8, &bad)) Fail(file, bad, "invalid GBK character");
    }
    return d;
}

// Reading flags: entities and character references decoded, line breaks and
// whitespace in values kept as written. The parser is lenient about what stands
// outside the root element, so everything there (declaration, comments, processing
// instructions, text, further elements) is kept as nodes and checked afterwards.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_declaration |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

void CheckShape(std::string_view file, const pugi::xml_document& doc, const Decoded& d) {
    int elements = 0;
    bool first = true;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling(), first = false) {
        auto at = [&] { return d.FileOffset(static_cast<size_t>(n.offset_debug() < 0 ? 0 : n.offset_debug())); };
        switch (n.type()) {
            case pugi::node_declaration:
                if (!first || n.offset_debug() > 2) Fail(file, at(), "the XML declaration is not at the start of the file");
                break;
            case pugi::node_element:
                if (++elements > 1) Fail(file, at(), "more than one root element");
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata: Fail(file, at(), "text outside the root element");
            default: break;
        }
    }
    if (elements == 0) Fail(file, d.FileOffset(d.utf8.size()), "no root element");
}

}  // namespace

// ---- XmlElement ----

std::optional<std::string_view> XmlElement::Attr(std::string_view name) const {
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute())
        if (SameAsciiNoCase(a.name(), name)) return std::string_view(a.value());
    return std::nullopt;
}

XmlElement XmlElement::FirstChild() const {
    pugi::xml_node n = node_.first_child();
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return XmlElement(n);
}

XmlElement XmlElement::NextSibling() const {
    if (!node_) return {};
    pugi::xml_node n = node_.next_sibling();
    while (n && n.type() != pugi::node_element) n = n.next_sibling();
    return XmlElement(n);
}

XmlElement XmlElement::Parent() const {
    pugi::xml_node p = node_.parent();
    return p.type() == pugi::node_element ? XmlElement(p) : XmlElement();
}

// ---- TYQFileRW ----

TYQFileRW::TYQFileRW() : doc_(std::make_unique<pugi::xml_document>()) { doc_->append_child("Project"); }

TYQFileRW::~TYQFileRW() = default;

bool TYQFileRW::Load(std::string_view fileName) {
    if (TrimBlanks(fileName).empty()) {
        doc_ = std::make_unique<pugi::xml_document>();
        doc_->append_child("Project");
        text_.clear();
        return true;
    }
    const std::string file(fileName);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw std::runtime_error("Cannot open file \"" + file + "\": it is a folder");
    std::string bytes;
    errno = 0;
    if (!ReadWholeFile(file, bytes))
        throw std::runtime_error("Cannot open file \"" + file + "\": " + std::strerror(errno ? errno : EIO));
    Decoded d = Decode(file, bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    // The document parses the text in place, so the text lives as long as it does.
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r =
        doc->load_buffer_inplace(d.utf8.data(), d.utf8.size(), kParseFlags, pugi::encoding_utf8);
    if (!r) Fail(file, d.FileOffset(static_cast<size_t>(r.offset)), r.description());
    CheckShape(file, *doc, d);
    // Only a document that loaded completely replaces the one held.
    doc_ = std::move(doc);
    text_ = std::move(d.utf8);
    return true;
}

XmlElement TYQFileRW::Root() const { return XmlElement(doc_->document_element()); }

XmlElement TYQFileRW::FindRootChild(std::string_view name) const {
    for (XmlElement e = Root().FirstChild(); e; e = e.NextSibling())
        if (e.Name() == name) return e;
    return {};
}

XmlElement TYQFileRW::LastChildNamed(XmlElement parent, std::string_view name) const {
    XmlElement last;
    if (!parent) return last;
    for (XmlElement e = parent.FirstChild(); e; e = e.NextSibling())
        if (e.Name() == name) last = e;
    return last;
}

XmlElement TYQFileRW::FindInConstructionTable(std::string_view name) const {
    return LastChildNamed(FindRootChild("ConstructionTable"), name);
}

XmlElement TYQFileRW::FindInResourceTable(std::string_view name) const {
    return LastChildNamed(FindRootChild("ResourceTable"), name);
}

XmlElement TYQFileRW::FindInResourceGroup(std::string_view group, std::string_view name) const {
    XmlElement last;
    XmlElement resources = FindRootChild("ResourceTable");
    if (!resources) return last;
    for (XmlElement g = resources.FirstChild(); g; g = g.NextSibling()) {
        if (g.Name() != group) continue;
        if (XmlElement e = LastChildNamed(g, name)) last = e;
    }
    return last;
}

// ---- TEXML ----

TEXML::TEXML() {
    nodes_.emplace_back();
    root_ = &nodes_.back();
    root_->name = "Project";
}

TEXML::~TEXML() = default;

void TEXML::SetRootName(std::string_view name) { root_->name.assign(name); }

TEXML::Element TEXML::AddChild(Element parent, std::string_view name) {
    if (!parent) return nullptr;
    Node& n = nodes_.emplace_back();
    n.name.assign(name);
    n.parent = parent;
    if (parent->lastChild) parent->lastChild->next = &n;
    else parent->firstChild = &n;
    parent->lastChild = &n;
    return &n;
}

void TEXML::SetAttribute(Element element, std::string_view name, std::string_view value) {
    if (!element) return;
    for (auto& [n, v] : element->attrs) {
        if (n == name) {
            v.assign(value);
            return;
        }
    }
    element->attrs.emplace_back(std::string(name), std::string(value));
}

void AppendXmlEscaped(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
}

std::string TEXML::Serialize() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n";
    auto indent = [&](size_t depth) { out.append(2 * depth, ' '); };
    const Node* n = root_;
    size_t depth = 0;
    for (;;) {
        indent(depth);
        out += '<';
        out += n->name;
        for (const auto& [name, value] : n->attrs) {
            out += ' ';
            out += name;
            out += "=\"";
            AppendXmlEscaped(out, value);
            out += '"';
        }
        if (n->firstChild) {
            out += ">\r\n";
            n = n->firstChild;
            ++depth;
            continue;
        }
        out += "/>\r\n";
        // Climb to the next element, closing the parents left behind.
        for (;;) {
            if (n == root_) return Utf8ToGbk(out);
            if (n->next) {
                n = n->next;
                break;
            }
            n = n->parent;
            --depth;
            indent(depth);
            out += "</";
            out += n->name;
            out += ">\r\n";
        }
    }
}

bool TEXML::Save(std::string_view fileName) const {
    if (TrimBlanks(fileName).empty()) return false;
    std::string error;
    if (!WriteFileAtomic(std::string(fileName), Serialize(), &error))
        throw std::runtime_error("Cannot write file \"" + std::string(fileName) + "\": " + error);
    return true;
}

}  // namespace tovk
