#pragma once
// A pull scanner over an XML document held in memory, for parts too large to be worth
// a tree (a worksheet of a million cells). Start tags with their attributes, end tags
// and character data come one at a time in document order, and the document is
// checked as it goes: tags close in order, names, quoted values and markup end, and
// there is a root element. Comments, processing instructions and a document type
// declaration are skipped. References stay in the text until AppendText or
// AttributeValue decode them, so text nobody asks for costs no more than a scan.
//
// Names and texts are views into the document, valid as long as it is. Elements
// nested deeper than kMaxDepth make the document malformed: no workbook part comes
// near it, and the open elements' list stays small.
#include <string>
#include <string_view>
#include <vector>

namespace tovk::workbook_detail {

class XmlScanner {
public:
    static constexpr size_t kMaxDepth = 256;
    enum class Event { StartElement, EndElement, Text, EndOfDocument, Malformed };
    struct Attribute {
        std::string_view name;
        std::string_view value;  // as written between its quotes
        bool plain = true;       // no reference, tab, LF or CR in it
    };

    // The string's terminating NUL ends the scan; a NUL before it is malformed.
    explicit XmlScanner(const std::string& xml);

    // The next event; after EndOfDocument or Malformed the same again. A self-closing
    // tag gives StartElement and then EndElement.
    Event Next();
    // The qualified name of the element just started or ended.
    std::string_view Name() const { return name_; }
    // The attributes of the element just started.
    const std::vector<Attribute>& Attributes() const { return attributes_; }
    // Character data inside the root: a run of text as written, or the inside of a
    // CDATA section.
    std::string_view Text() const { return text_; }
    // True when the text needs no decoding (AppendText would append it unchanged).
    bool TextIsPlain() const { return plain_; }
    // Appends the text with its references decoded and its line ends as LF (CR LF and
    // a lone CR alike). A CDATA section has no references. A '&' that starts no
    // reference this scanner knows (the five predefined entities and character
    // references) stays as written.
    void AppendText(std::string& out) const;

private:
    Event StartTag();
    Event EndTag();
    enum class Markup { Skipped, Cdata, Bad };
    Markup SkipMarkup();  // at "<!" or "<?"
    Event Stop(Event e) {
        stopped_ = true;
        last_ = e;
        return e;
    }

    std::string_view xml_;
    const char* s_;  // xml_.data(), readable up to and with its terminating NUL
    size_t pos_ = 0;
    std::vector<std::string_view> open_;
    std::vector<Attribute> attributes_;
    std::string_view name_, text_;
    bool cdata_ = false;
    bool plain_ = true;
    bool closePending_ = false;
    bool rootSeen_ = false;
    bool stopped_ = false;
    Event last_ = Event::EndOfDocument;
};

// True when an element's or attribute's name, without its namespace prefix, is local
// ("x:row" and "row" are both "row").
inline bool HasLocalName(std::string_view name, std::string_view local) {
    if (name.size() == local.size()) return name == local;
    return name.size() > local.size() && name[name.size() - local.size() - 1] == ':' && name.ends_with(local);
}

// An attribute's value as the document means it: references decoded, each tab, LF,
// CR and CR LF one space. Writes into scratch only when the value needs decoding.
std::string_view AttributeValue(const XmlScanner::Attribute& attribute, std::string& scratch);

}  // namespace tovk::workbook_detail
