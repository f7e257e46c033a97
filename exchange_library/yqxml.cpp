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
    // The text once it has moved to where the document parses it (offsets are
    // taken over it then; the parser's changes in place keep them where they were).
    std::string_view view;
    SourceEncoding encoding = SourceEncoding::Gbk;
    size_t bomSize = 0;

    std::string_view Text() const { return view.data() ? view : std::string_view(utf8); }
    size_t FileOffset(size_t utf8Offset) const {
        std::string_view text = Text();
        std::string_view prefix = text.substr(0, std::min(utf8Offset, text.size()));
        switch (encoding) {
            case SourceEncoding::Gbk: return Utf8ToGbkLossless(prefix).size();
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

// The messages reach the user through the import's message: Chinese, naming the
// file and the byte where reading stopped.
[[noreturn]] void Fail(std::string_view file, size_t offset, std::string_view what) {
    throw std::runtime_error("交换文件“" + std::string(file) + "”不是格式正确的 XML 文件（第 " +
                             FormatInt(static_cast<int64_t>(offset)) + " 字节）：" + std::string(what));
}

// What the parser found wrong, in the user's words.
std::string ParseProblem(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory: return "内存不足";
        case pugi::status_unrecognized_tag: return "有无法识别的标记";
        case pugi::status_bad_pi: return "处理指令或 XML 声明有错误";
        case pugi::status_bad_comment: return "注释有错误";
        case pugi::status_bad_cdata: return "CDATA 段有错误";
        case pugi::status_bad_doctype: return "文档类型声明有错误";
        case pugi::status_bad_pcdata: return "文本有错误";
        case pugi::status_bad_start_element: return "元素的开始标记有错误";
        case pugi::status_bad_attribute: return "元素的属性有错误";
        case pugi::status_bad_end_element: return "元素的结束标记有错误";
        case pugi::status_end_element_mismatch: return "结束标记与开始标记不匹配（或文件不完整）";
        case pugi::status_no_document_element: return "没有根元素";
        default: return "解析出错（代码 " + FormatInt(static_cast<int64_t>(status)) + "）";
    }
}

// Why a file could not be read, for errno e.
std::string ReadProblem(int e) {
    switch (e) {
        case ENOENT: return "文件不存在";
        case EACCES:
        case EPERM: return "没有读取权限";
        case EISDIR: return "它是一个文件夹";
        case ENOMEM: return "内存不足";
        default: return "系统错误代码 " + FormatInt(e);
    }
}

// True for a character XML allows in a document.
bool XmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Strict UTF-16 to UTF-8 after a two-byte byte-order mark.
void DecodeUtf16(std::string_view file, std::string_view bytes, bool bigEndian, std::string& out) {
    auto unit = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    if (bytes.size() % 2 != 0) Fail(file, bytes.size() - 1, "UTF-16 文件的字节数为奇数");
    out.reserve(bytes.size() * 3 / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 2 >= bytes.size()) Fail(file, i, "UTF-16 代理项不成对");
            uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) Fail(file, i, "UTF-16 代理项不成对");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            Fail(file, i, "UTF-16 代理项不成对");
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
        if (!IsValidUtf8(bytes.substr(3), &bad)) Fail(file, bad + 3, "不是有效的 UTF-8 字符");
        d.utf8.assign(bytes.substr(3));
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        bool be = bytes[0] == '\xFE';
        d.encoding = be ? SourceEncoding::Utf16Be : SourceEncoding::Utf16Le;
        d.bomSize = 2;
        DecodeUtf16(file, bytes, be, d.utf8);
    } else if (DeclaresUtf8(bytes)) {
        d.encoding = SourceEncoding::Utf8;
        if (!IsValidUtf8(bytes, &bad)) Fail(file, bad, "不是有效的 UTF-8 字符");
        d.utf8.assign(bytes);
    } else {
        // Texts are taken byte for byte: a byte that starts no whole character (a
        // value cut to its field width by another program) becomes a reserved code
        // point that the writer turns back into the same byte. The structure is
        // never in doubt: no GBK trail byte takes the value of < > & " or '.
        d.encoding = SourceEncoding::Gbk;
        d.utf8 = GbkToUtf8Lossless(bytes);
    }
    return d;
}

// Refuses a character reference to a character XML does not allow ("&#0;", a
// control character, a surrogate): the parser would decode it silently (U+0000 cuts
// the value short, a surrogate would read as a raw byte). Comments, CDATA sections
// and processing instructions are skipped; a reference without its ';' is left to
// the parser.
void CheckCharacterReferences(std::string_view file, const Decoded& d) {
    std::string_view s = d.utf8;
    auto skipTo = [&](size_t from, std::string_view end) {
        size_t e = s.find(end, from);
        return e == std::string_view::npos ? s.size() : e + end.size();
    };
    for (size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '<') {
            if (s.compare(i, 4, "<!--") == 0) i = skipTo(i + 4, "-->");
            else if (s.compare(i, 9, "<![CDATA[") == 0) i = skipTo(i + 9, "]]>");
            else if (s.compare(i, 2, "<?") == 0) i = skipTo(i + 2, "?>");
            else ++i;
            continue;
        }
        if (c != '&' || s.compare(i, 2, "&#") != 0) {
            ++i;
            continue;
        }
        size_t j = i + 2;
        bool hex = j < s.size() && s[j] == 'x';
        if (hex) ++j;
        uint64_t value = 0;
        size_t digits = 0;
        for (; j < s.size(); ++j, ++digits) {
            char x = s[j];
            int v = x >= '0' && x <= '9' ? x - '0'
                    : hex && x >= 'a' && x <= 'f' ? x - 'a' + 10
                    : hex && x >= 'A' && x <= 'F' ? x - 'A' + 10
                                                  : -1;
            if (v < 0) break;
            if (value <= 0x10FFFF) value = value * (hex ? 16 : 10) + static_cast<uint64_t>(v);
        }
        if (digits > 0 && j < s.size() && s[j] == ';' && !XmlChar(static_cast<uint32_t>(std::min<uint64_t>(value, 0x110000))))
            Fail(file, d.FileOffset(i),
                 "字符引用“" + std::string(s.substr(i, j + 1 - i)) + "”指向 XML 不允许的字符");
        i = j;
    }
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
                if (!first || n.offset_debug() > 2) Fail(file, at(), "XML 声明不在文件开头");
                break;
            case pugi::node_element:
                if (++elements > 1) Fail(file, at(), "有多个根元素");
                break;
            case pugi::node_pcdata:
            case pugi::node_cdata: Fail(file, at(), "根元素之外有文本");
            default: break;
        }
    }
    if (elements == 0) Fail(file, d.FileOffset(d.Text().size()), "没有根元素");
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
        text_.reset();
        return true;
    }
    const std::string file(fileName);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw std::runtime_error("无法打开交换文件“" + file + "”：" + ReadProblem(EISDIR));
    std::string bytes;
    errno = 0;
    if (!ReadWholeFile(file, bytes))
        throw std::runtime_error("无法读取交换文件“" + file + "”：" + ReadProblem(errno ? errno : EIO));
    Decoded d = Decode(file, bytes);
    bytes.clear();
    bytes.shrink_to_fit();
    CheckCharacterReferences(file, d);
    // The document parses the text in place and its names point into it. The text
    // lives on the heap and only the pointer to it moves: moving a short string
    // itself would copy its bytes out of a small buffer that is left behind.
    auto text = std::make_unique<std::string>(std::move(d.utf8));
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_parse_result r =
        doc->load_buffer_inplace(text->data(), text->size(), kParseFlags, pugi::encoding_utf8);
    d.view = *text;
    if (!r) Fail(file, d.FileOffset(static_cast<size_t>(r.offset)), ParseProblem(r.status));
    CheckShape(file, *doc, d);
    // Only a document that loaded completely replaces the one held.
    doc_ = std::move(doc);
    text_ = std::move(text);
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
            // A reader normalises a tab or line break written as it stands in an
            // attribute to a blank; as a character reference it reads back as itself.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                // No other control character may stand in an XML document, not even
                // as a reference: a blank takes its place.
                out.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c);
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
            if (n == root_) return Utf8ToGbkLossless(out);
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
        throw std::runtime_error("无法写入交换文件“" + std::string(fileName) + "”：" + error);
    return true;
}

}  // namespace tovk
