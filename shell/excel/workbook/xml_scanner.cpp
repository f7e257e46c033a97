/*
 * Splits an XML document held in memory into start, end and text events, one for each call of
 * Next, without copying names or raw text. Next hands tags to StartTag and EndTag and other markup
 * to SkipMarkup, all of which move the shared position pos_ and keep the stack of open element
 * names that end tags are checked against. Names, text and attribute values are views into the
 * caller's string, which must outlive the scanner unchanged. Decoding is left to AppendText and
 * AttributeValue, so a caller pays for it only when it wants the value.
 */
#include "shell/excel/workbook/xml_scanner.h"

#include <array>
#include <cstdint>

#include "data/base/gbk.h"

namespace tovk::workbook_detail {

namespace {

constexpr size_t npos = std::string_view::npos;

// Bit flags, because one byte can belong to several classes: CR is at once kBlank, kTextDecode and
// kValueDecode.
enum : uint8_t {
    kNameStart = 1,
    kNameChar = 2,
    kBlank = 4,
    kTextEnd = 8,       // '<' and the terminating NUL
    kTextDecode = 16,   // '&' and CR: AppendText changes the text
    kValueDecode = 32,  // '&', tab, LF and CR: AttributeValue changes the value
};

// ASCII letters, '_', ':' and every byte of a multi-byte UTF-8 character may start a
// name; digits, '-' and '.' may follow.
constexpr std::array<uint8_t, 256> kClasses = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        int k = (start ? kNameStart : 0) | (name ? kNameChar : 0) | (blank ? kBlank : 0);
        // With NUL in kTextEnd and in neither the name nor the blank class, the scanning loops
        // stop at the string's terminator without comparing lengths.
        if (c == '<' || c == 0) k |= kTextEnd;
        if (c == '&' || c == '\r') k |= kTextDecode;
        if (c == '&' || c == '\t' || c == '\n' || c == '\r') k |= kValueDecode;
        t[static_cast<size_t>(c)] = static_cast<uint8_t>(k);
    }
    return t;
}();

bool Is(char c, uint8_t cls) {
    // The cast matters where char is signed: a byte from 0x80 up would otherwise give a negative
    // index.
    return (kClasses[static_cast<unsigned char>(c)] & cls) != 0;
}

// Decodes the reference at the start of s ("&amp;", "&#20013;", "&#x4E2D;") onto out;
// the characters it took, or 0 when s starts no known reference.
size_t AppendReference(std::string& out, std::string_view s) {
    const size_t semi = s.find(';', 1);
    // Limits the body to 11 characters, so a stray '&' is not paired with a semicolon far along in
    // the text.
    if (semi == npos || semi > 12) return 0;
    const std::string_view body = s.substr(1, semi - 1);
    if (body.size() > 1 && body[0] == '#') {
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty()) return 0;
        uint32_t v = 0;
        for (const char c : digits) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) return 0;
            v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            // Checked after each digit, so v never exceeds 0x10FFFF before the next multiplication
            // and cannot overflow 32 bits. For "4E2D" v runs 4, 78, 1250, 20013.
            if (v > 0x10FFFF) return 0;
        }
        // Zero and the surrogate range are not characters XML allows, so such a reference counts
        // as unknown.
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        AppendUtf8(out, v);
        return semi + 1;
    }
    char c;
    if (body == "lt") c = '<';
    else if (body == "gt") c = '>';
    else if (body == "amp") c = '&';
    else if (body == "apos") c = '\'';
    else if (body == "quot") c = '"';
    else return 0;
    out += c;
    return semi + 1;
}

}  // namespace

XmlScanner::XmlScanner(const std::string& xml) : xml_(xml), s_(xml.c_str()) {
    // Steps over a UTF-8 byte order mark, which would otherwise be read as text before the root.
    if (xml_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    attributes_.reserve(8);
    open_.reserve(16);
}

XmlScanner::Event XmlScanner::Next() {
    if (stopped_) return last_;
    // Second half of a self-closing tag: "<a/>" gives StartElement, then EndElement on the next
    // call, so callers see the same pair as for "<a></a>".
    if (closePending_) {
        closePending_ = false;
        name_ = open_.back();
        open_.pop_back();
        return Event::EndElement;
    }
    for (;;) {
        const char c = s_[pos_];
        if (c == '<') {
            const char next = s_[pos_ + 1];
            if (next == '/') return EndTag();
            if (next != '!' && next != '?') return StartTag();
            switch (SkipMarkup()) {
            case Markup::Bad: return Stop(Event::Malformed);
            case Markup::Cdata:
                // Character data outside the root is dropped and the loop goes on, as with plain
                // text there.
                if (!open_.empty()) return Event::Text;
                break;
            case Markup::Skipped: break;
            }
            continue;
        }
        if (c == '\0') {
            if (pos_ < xml_.size()) return Stop(Event::Malformed);  // a NUL character
            // The input may end only after a root was seen and every element was closed; an empty
            // document is therefore Malformed.
            return Stop(open_.empty() && rootSeen_ ? Event::EndOfDocument : Event::Malformed);
        }
        // The run holds at least one character, since '<' and NUL were handled above. plain stays
        // true when the raw text needs no decoding.
        size_t p = pos_;
        bool plain = true;
        for (;; ++p) {
            const uint8_t k = kClasses[static_cast<unsigned char>(s_[p])];
            if (k & kTextEnd) break;
            if (k & kTextDecode) plain = false;
        }
        text_ = xml_.substr(pos_, p - pos_);
        cdata_ = false;
        plain_ = plain;
        pos_ = p;
        if (!open_.empty()) return Event::Text;
        // text around the root carries nothing
    }
}

XmlScanner::Event XmlScanner::StartTag() {
    size_t p = pos_ + 1;
    if (!Is(s_[p], kNameStart)) return Stop(Event::Malformed);
    const size_t nameStart = p;
    while (Is(s_[p], kNameChar)) ++p;
    name_ = xml_.substr(nameStart, p - nameStart);
    attributes_.clear();
    for (;;) {
        // Remembers where the blanks began. In <a b="1"c="2"> no blank precedes c, so p still
        // equals before and the tag is Malformed.
        const size_t before = p;
        while (Is(s_[p], kBlank)) ++p;
        const char c = s_[p];
        if (c == '>') {
            ++p;
            break;
        }
        if (c == '/') {
            if (s_[p + 1] != '>') return Stop(Event::Malformed);
            p += 2;
            closePending_ = true;
            break;
        }
        // An attribute, set apart from what comes before it by a blank.
        if (p == before || !Is(c, kNameStart)) return Stop(Event::Malformed);
        const size_t attrStart = p;
        while (Is(s_[p], kNameChar)) ++p;
        const std::string_view attrName = xml_.substr(attrStart, p - attrStart);
        while (Is(s_[p], kBlank)) ++p;
        if (s_[p] != '=') return Stop(Event::Malformed);
        ++p;
        while (Is(s_[p], kBlank)) ++p;
        const char quote = s_[p];
        if (quote != '"' && quote != '\'') return Stop(Event::Malformed);
        // The value runs to the same quote character that opened it, so the other kind may appear
        // inside. Repeated attribute names are all kept, in document order.
        const size_t valueStart = ++p;
        bool plain = true;
        for (;; ++p) {
            const char v = s_[p];
            if (v == quote) break;
            if (v == '\0') return Stop(Event::Malformed);  // the end, or a NUL character
            if (Is(v, kValueDecode)) plain = false;
        }
        attributes_.push_back({attrName, xml_.substr(valueStart, p - valueStart), plain});
        ++p;
    }
    pos_ = p;
    if (open_.size() >= kMaxDepth) return Stop(Event::Malformed);
    // Self-closing elements are pushed too; the pending end event in Next pops them.
    open_.push_back(name_);
    rootSeen_ = true;
    return Event::StartElement;
}

XmlScanner::Event XmlScanner::EndTag() {
    size_t p = pos_ + 2;
    if (!Is(s_[p], kNameStart)) return Stop(Event::Malformed);
    const size_t nameStart = p;
    while (Is(s_[p], kNameChar)) ++p;
    const std::string_view name = xml_.substr(nameStart, p - nameStart);
    while (Is(s_[p], kBlank)) ++p;
    if (s_[p] != '>') return Stop(Event::Malformed);
    // Elements must close in reverse order of opening: "<a><b></a>" fails here because b is on
    // top.
    if (open_.empty() || open_.back() != name) return Stop(Event::Malformed);
    open_.pop_back();
    name_ = name;
    pos_ = p + 1;
    return Event::EndElement;
}

// Handles markup starting with "<!" or "<?". Except for Bad, pos_ ends up just past the construct,
// which is what lets the loop in Next move on.
XmlScanner::Markup XmlScanner::SkipMarkup() {
    const std::string_view rest = xml_.substr(pos_);
    // from skips the opening characters so that they cannot serve as part of the end: "<?>" and
    // "<!-->" are not complete by themselves.
    auto skipPast = [&](size_t from, std::string_view end) {
        const size_t at = xml_.find(end, pos_ + from);
        if (at == npos) return Markup::Bad;
        pos_ = at + end.size();
        return Markup::Skipped;
    };
    if (rest.starts_with("<?")) return skipPast(2, "?>");
    if (rest.starts_with("<!--")) return skipPast(4, "-->");
    if (rest.starts_with("<![CDATA[")) {
        const size_t end = xml_.find("]]>", pos_ + 9);
        if (end == npos) return Markup::Bad;
        text_ = xml_.substr(pos_ + 9, end - pos_ - 9);
        cdata_ = true;
        // In CDATA '&' is an ordinary character, so only a CR makes decoding necessary.
        plain_ = text_.find('\r') == npos;
        pos_ = end + 3;
        return Markup::Cdata;
    }
    if (rest.starts_with("<!DOCTYPE")) {
        // Up to the '>' outside quotes and the internal subset's brackets.
        int brackets = 0;
        for (size_t p = pos_ + 9; p < xml_.size(); ++p) {
            const char c = xml_[p];
            if (c == '"' || c == '\'') {
                // Jumps to the closing quote, so brackets and '>' inside a literal are not
                // counted. In <!DOCTYPE a [<!ENTITY b ">">]> the first '>' is quoted, the second
                // lies within the brackets, and the last one ends the declaration.
                p = xml_.find(c, p + 1);
                if (p == npos) return Markup::Bad;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                pos_ = p + 1;
                return Markup::Skipped;
            }
        }
    }
    return Markup::Bad;
}

// Adds to out without clearing it, so the pieces of one element's text can be gathered over
// several events. A CR LF pair or a lone CR becomes one LF, and a reference that AppendReference
// does not know is copied as written.
void XmlScanner::AppendText(std::string& out) const {
    const std::string_view raw = text_;
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\r') {
            out += '\n';
            i += i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (c == '&' && !cdata_) {
            // Decoded characters go straight to out and are not scanned again: "&amp;lt;" yields
            // "&lt;", and "&#13;" stays a CR.
            if (const size_t used = AppendReference(out, raw.substr(i))) {
                i += used;
                continue;
            }
        }
        out += c;
        ++i;
    }
}

// A plain value is returned as a view into the document, any other as a view of scratch, which
// lasts only until scratch is next changed. Literal tabs and line breaks become spaces, with CR LF
// giving a single one, while "&#10;" remains a line feed.
std::string_view AttributeValue(const XmlScanner::Attribute& attribute, std::string& scratch) {
    if (attribute.plain) return attribute.value;
    const std::string_view raw = attribute.value;
    scratch.clear();
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\r' || c == '\n' || c == '\t') {
            scratch += ' ';
            i += c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n' ? 2 : 1;
            continue;
        }
        if (c == '&') {
            if (const size_t used = AppendReference(scratch, raw.substr(i))) {
                i += used;
                continue;
            }
        }
        scratch += c;
        ++i;
    }
    return scratch;
}

}  // namespace tovk::workbook_detail
