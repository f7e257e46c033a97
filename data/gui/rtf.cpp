#include "data/gui/rtf.h"

#include <iconv.h>

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "data/base/gbk.h"

namespace tovk {

namespace {

// ---------------------------------------------------------------------------
// Writer

constexpr int kDefaultHalfPoints = 24;  // what a reader assumes without \fs

struct WriterFormat {
    int font = 0;
    int halfPoints = kDefaultHalfPoints;
    bool bold = false, italic = false, underline = false;
    int color = 0;
};

class RtfWriter {
public:
    explicit RtfWriter(const QTextDocument& doc) : doc_(doc) {
        defaultFamily_ = doc.defaultFont().family();
        const double pt = doc.defaultFont().pointSizeF();
        defaultHalfPoints_ = pt > 0 ? HalfPoints(pt) : kDefaultHalfPoints;
    }

    std::string Write() {
        // The font and colour tables come first in the file: they are gathered from
        // the formats of the text before anything is written, so that the text is
        // written once, straight after them.
        FontIndex(defaultFamily_);
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid()) FormatOf(it.fragment());

        std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
        for (int k = 0; k < static_cast<int>(fonts_.size()); ++k) {
            out += "{\\f" + std::to_string(k) + "\\fnil\\fcharset134 ";
            FontName(out, fonts_[static_cast<size_t>(k)]);
            out += ";}";
        }
        out += "}{\\colortbl;";
        for (const QColor& c : colors_)
            out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
                   std::to_string(c.blue()) + ";";
        out += "}\r\n";
        out.reserve(out.size() + static_cast<size_t>(doc_.characterCount()) * 2 + 64);
        // Plain text right after "\pard" is kept apart from it by a blank.
        Word(out, "\\uc1\\pard");

        WriterFormat cur;
        int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            const int a = AlignmentCode(block.blockFormat().alignment());
            if (a != align) {
                static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
                Word(out, kAlign[a]);
                align = a;
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid()) continue;
                // An embedded object (a pasted picture) is not kept; its place holder
                // U+FFFC is written only where it is a character of the text.
                const FragmentFormat& f = FormatOf(frag);
                if (f.object) continue;
                Switch(out, cur, f.format);
                Text(out, frag.text());
            }
            Word(out, "\\par");
            out += "\r\n";
            delim_ = false;
        }
        out += "}";
        return out;
    }

private:
    static int HalfPoints(double pt) {
        const double hp = std::clamp(pt * 2.0, 2.0, 3276.0);
        return static_cast<int>(hp + 0.5);
    }

    static int AlignmentCode(Qt::Alignment a) {
        const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter) return 1;
        if (h & Qt::AlignRight) return 2;
        if (h & Qt::AlignJustify) return 3;
        return 0;
    }

    int FontIndex(const QString& family) {
        auto it = fontIndex_.find(family);
        if (it != fontIndex_.end()) return it.value();
        const int k = static_cast<int>(fonts_.size());
        fonts_.push_back(family);
        fontIndex_.insert(family, k);
        return k;
    }

    int ColorIndex(const QColor& c) {
        const QRgb key = c.rgb() & 0xFFFFFFu;
        auto it = colorIndex_.find(key);
        if (it != colorIndex_.end()) return it.value();
        colors_.push_back(c);
        const int k = static_cast<int>(colors_.size());  // 0 is the automatic colour
        colorIndex_.insert(key, k);
        return k;
    }

    struct FragmentFormat {
        bool known = false;
        bool object = false;  // an embedded object's place holder
        WriterFormat format;
    };

    // The format of a fragment, worked out once for each of the document's formats.
    const FragmentFormat& FormatOf(const QTextFragment& frag) {
        const size_t index = static_cast<size_t>(std::max(frag.charFormatIndex(), 0));
        if (index >= formats_.size()) formats_.resize(index + 1);
        FragmentFormat& known = formats_[index];
        if (!known.known) {
            const QTextCharFormat cf = frag.charFormat();
            known.object = cf.objectType() != QTextFormat::NoObject;
            if (!known.object) known.format = FormatOf(cf);
            known.known = true;
        }
        return known;
    }

    WriterFormat FormatOf(const QTextCharFormat& cf) {
        WriterFormat f;
        const QStringList families = cf.fontFamilies().toStringList();
        f.font = FontIndex(!families.isEmpty() && !families.front().isEmpty() ? families.front() : defaultFamily_);
        const double pt = cf.fontPointSize();
        f.halfPoints = pt > 0 ? HalfPoints(pt) : defaultHalfPoints_;
        f.bold = cf.fontWeight() >= QFont::DemiBold;
        f.italic = cf.fontItalic();
        f.underline = cf.fontUnderline();
        if (cf.hasProperty(QTextFormat::ForegroundBrush) && cf.foreground().style() != Qt::NoBrush)
            f.color = ColorIndex(cf.foreground().color());
        return f;
    }

    void Word(std::string& out, const char* word) {
        out += word;
        delim_ = true;
    }
    void Word(std::string& out, const char* word, int param) {
        out += word;
        out += std::to_string(param);
        delim_ = true;
    }

    void Switch(std::string& out, WriterFormat& cur, const WriterFormat& f) {
        if (f.font != cur.font) Word(out, "\\f", f.font);
        if (f.halfPoints != cur.halfPoints) Word(out, "\\fs", f.halfPoints);
        if (f.bold != cur.bold) Word(out, f.bold ? "\\b" : "\\b0");
        if (f.italic != cur.italic) Word(out, f.italic ? "\\i" : "\\i0");
        if (f.underline != cur.underline) Word(out, f.underline ? "\\ul" : "\\ulnone");
        if (f.color != cur.color) Word(out, "\\cf", f.color);
        cur = f;
    }

    void Plain(std::string& out, char c) {
        if (delim_) out += ' ';
        delim_ = false;
        out += c;
    }

    static void Hex(std::string& out, unsigned char b) {
        static const char kHex[] = "0123456789abcdef";
        out += "\\'";
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }

    void Unicode(std::string& out, char16_t unit) {
        out += "\\u";
        out += std::to_string(static_cast<int16_t>(unit));
        out += '?';
        delim_ = false;
    }

    void Text(std::string& out, const QString& text) {
        const qsizetype n = text.size();
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = text[k].unicode();
            if (c < 0x80) {
                switch (c) {
                case '\\':
                case '{':
                case '}':
                    out += '\\';
                    out += static_cast<char>(c);
                    delim_ = false;
                    break;
                case '\t':
                    Word(out, "\\tab");
                    break;
                default:
                    if (c >= 0x20) Plain(out, static_cast<char>(c));  // other control characters carry nothing
                }
                continue;
            }
            if (c == 0x2028) {  // a line break inside the paragraph
                Word(out, "\\line");
                continue;
            }
            if (QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(text[k + 1].unicode())) {
                Unicode(out, c);
                Unicode(out, text[++k].unicode());
                continue;
            }
            if (QChar::isSurrogate(c)) {
                Unicode(out, c);
                continue;
            }
            std::string utf8;
            AppendUtf8(utf8, c);
            bool lossy = false;
            const std::string gbk = Utf8ToGbk(utf8, &lossy);
            if (lossy) {
                Unicode(out, c);
                continue;
            }
            for (char b : gbk) Hex(out, static_cast<unsigned char>(b));
            delim_ = false;
        }
    }

    // A font name of the font table. The reader ends a name at ';' and takes no
    // control word in it as text, so ';' and control characters are written as \'hh
    // bytes and characters GBK lacks as \uN?, never as themselves, \tab or \line.
    void FontName(std::string& out, const QString& name) {
        const qsizetype n = name.size();
        for (qsizetype k = 0; k < n; ++k) {
            const char16_t c = name[k].unicode();
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x80) {
                if (c >= 0x20 && c != ';')
                    out += static_cast<char>(c);
                else
                    Hex(out, static_cast<unsigned char>(c));
            } else if (QChar::isSurrogate(c)) {
                Unicode(out, c);
            } else {
                std::string utf8;
                AppendUtf8(utf8, c);
                bool lossy = false;
                const std::string gbk = Utf8ToGbk(utf8, &lossy);
                if (lossy)
                    Unicode(out, c);
                else
                    for (char b : gbk) Hex(out, static_cast<unsigned char>(b));
            }
        }
        delim_ = false;
    }

    const QTextDocument& doc_;
    QString defaultFamily_;
    int defaultHalfPoints_ = kDefaultHalfPoints;
    std::vector<QString> fonts_;
    QHash<QString, int> fontIndex_;
    std::vector<QColor> colors_;
    QHash<QRgb, int> colorIndex_;
    std::vector<FragmentFormat> formats_;  // by the document's format index
    bool delim_ = false;
};

// ---------------------------------------------------------------------------
// Reader

// Code page of a font's \fcharset; 0 for "the document's \ansicpg".
int CodePageOfCharset(int charset) {
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252;  // symbol fonts: bytes as they are
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

enum class Dest { Text, Skip, FontTable, ColorTable };

struct ReaderState {
    Dest dest = Dest::Text;
    int font = -1;  // -1: the \deff font
    int halfPoints = kDefaultHalfPoints;
    bool bold = false, italic = false, underline = false;
    int color = 0;
    int align = 0;
    int uc = 1;
};

using FormatKey = std::tuple<int, int, bool, bool, bool, int>;

constexpr size_t kMaxTableEntries = 4096;

// Text of one format is handed to the document in pieces of at most this many
// characters (which the document joins again), so that the reader never holds a
// second copy of a long run.
constexpr qsizetype kRunPiece = 1 << 16;
// Bytes of one code page are decoded in pieces of about this many where they can be.
constexpr size_t kBytePiece = size_t{1} << 20;

class RtfReader {
public:
    // Reads into doc; without a document the input is only read through and its runs
    // counted, up to kMaxRtfRuns.
    RtfReader(std::string_view in, QTextDocument* doc) : in_(in), build_(doc != nullptr) {
        if (doc) cursor_ = QTextCursor(doc);
    }

    ~RtfReader() {
        for (auto& [cp, cd] : converters_)
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }

    void Read() {
        // One edit block: the document's layout follows the changes once at the end
        // instead of laying out the growing paragraph again after every run.
        if (build_) cursor_.beginEditBlock();
        ReadAll();
        if (build_) cursor_.endEditBlock();
    }

    // The runs of one format the text makes: each becomes a fragment of the document
    // (paragraphs end runs).
    size_t Runs() const { return runs_; }

private:
    void ReadAll() {
        const size_t n = in_.size();
        while (pos_ < n && !done_) {
            const unsigned char c = static_cast<unsigned char>(in_[pos_++]);
            switch (c) {
            case '{': OpenGroup(); break;
            case '}': CloseGroup(); break;
            case '\\': Control(); break;
            case '\r':
            case '\n': break;
            default: Literal(c);
            }
        }
        FlushBytes();
        EndRun();
        if (!parPending_) SetAlignment();
    }

    // --- groups
    void OpenGroup() {
        FlushBytes();
        skipChars_ = 0;
        if (static_cast<int>(stack_.size()) >= kMaxRtfDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(st_);
    }

    void CloseGroup() {
        FlushBytes();
        skipChars_ = 0;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (stack_.empty()) return;  // a stray brace after the document's group
        if (st_.dest == Dest::FontTable) CommitFontName();
        st_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty()) done_ = true;  // the document's own group has closed
    }

    // --- tokens
    bool Fallback() {
        if (skipChars_ == 0) return false;
        --skipChars_;
        return true;
    }

    void Literal(unsigned char c) {
        if (Fallback()) return;
        switch (st_.dest) {
        case Dest::Skip: return;
        case Dest::ColorTable:
            if (c == ';') {
                if (colors_.size() < kMaxTableEntries) colors_.push_back(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Dest::FontTable:
            if (c == ';') {
                CommitFontName();
                return;
            }
            break;
        case Dest::Text: break;
        }
        if (c == '\t') {
            Unit(u'\t');
            return;
        }
        Byte(c);
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    void Control() {
        const size_t n = in_.size();
        if (pos_ >= n) return;  // a lone backslash at the end
        const char c = in_[pos_];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ControlWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            if (pos_ + 2 > n) {  // cut at the end: dropped
                pos_ = n;
                return;
            }
            const int hi = HexDigit(in_[pos_]), lo = HexDigit(in_[pos_ + 1]);
            pos_ += 2;
            if (Fallback()) return;
            if (hi < 0 || lo < 0) return;
            if (st_.dest == Dest::Text || st_.dest == Dest::FontTable) Byte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (c == '*') {
            st_.dest = Dest::Skip;
            return;
        }
        if (Fallback()) return;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (st_.dest == Dest::Text || st_.dest == Dest::FontTable) Byte(static_cast<unsigned char>(c));
            break;
        case '~': Unit(u'\u00A0'); break;
        case '_': Unit(u'\u2011'); break;
        case '\r':
        case '\n': Paragraph(); break;
        default: break;  // \- \: \| and the rest carry no text
        }
    }

    void ControlWord() {
        const size_t n = in_.size();
        char name[33];
        size_t len = 0;
        while (pos_ < n && ((in_[pos_] >= 'a' && in_[pos_] <= 'z') || (in_[pos_] >= 'A' && in_[pos_] <= 'Z'))) {
            if (len < sizeof name - 1) name[len] = in_[pos_];
            ++len;
            ++pos_;
        }
        const bool known = len < sizeof name;  // an overlong word is nobody's
        name[std::min(len, sizeof name - 1)] = '\0';
        bool hasParam = false, negative = false;
        int64_t value = 0;
        if (pos_ < n && in_[pos_] == '-' && pos_ + 1 < n && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
            negative = true;
            ++pos_;
        }
        while (pos_ < n && in_[pos_] >= '0' && in_[pos_] <= '9') {
            hasParam = true;
            value = std::min<int64_t>(value * 10 + (in_[pos_] - '0'), int64_t{INT_MAX});
            ++pos_;
        }
        if (pos_ < n && in_[pos_] == ' ') ++pos_;
        const int param = static_cast<int>(negative ? -value : value);
        if (std::string_view(name) == "bin") {
            // Binary data belongs to the word, in every destination; it counts as
            // one fallback character.
            Fallback();
            const size_t skip = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
            pos_ += std::min(skip, n - pos_);
            return;
        }
        if (!known || Fallback()) return;
        Word(std::string_view(name), hasParam, param);
    }

    void Word(std::string_view w, bool hasParam, int param) {
        if (st_.dest == Dest::Skip) return;
        const bool on = !hasParam || param != 0;
        if (st_.dest == Dest::ColorTable) {
            if (w == "red") red_ = std::clamp(param, 0, 255), colorSet_ = true;
            else if (w == "green") green_ = std::clamp(param, 0, 255), colorSet_ = true;
            else if (w == "blue") blue_ = std::clamp(param, 0, 255), colorSet_ = true;
            return;
        }
        if (st_.dest == Dest::FontTable) {
            if (w == "f") {
                CommitFontName();
                fontNum_ = param;
            } else if (w == "fcharset") {
                Font* f = FontEntry(fontNum_);
                if (f) f->charset = param;
            } else if (w == "u") {
                UnicodeWord(param);
            } else if (IsSkippedDestination(w)) {
                st_.dest = Dest::Skip;
            }
            return;
        }
        FlushBytes();
        if (w == "par" || w == "sect" || w == "page" || w == "row") Paragraph();
        else if (w == "line") Unit(u'\u2028');
        else if (w == "tab" || w == "cell") Unit(u'\t');
        else if (w == "u") UnicodeWord(param);
        else if (w == "uc") st_.uc = std::clamp(param, 0, 16);
        else if (w == "f") st_.font = param;
        else if (w == "fs") st_.halfPoints = hasParam ? std::clamp(param, 2, 3276) : kDefaultHalfPoints;
        else if (w == "b") st_.bold = on;
        else if (w == "i") st_.italic = on;
        else if (w == "ulnone") st_.underline = false;
        else if (w.substr(0, 2) == "ul" && w != "ulc") st_.underline = on;
        else if (w == "cf") st_.color = param;
        else if (w == "plain") {
            st_.font = -1;
            st_.halfPoints = kDefaultHalfPoints;
            st_.bold = st_.italic = st_.underline = false;
            st_.color = 0;
        } else if (w == "pard" || w == "ql") st_.align = 0;
        else if (w == "qc") st_.align = 1;
        else if (w == "qr") st_.align = 2;
        else if (w == "qj") st_.align = 3;
        else if (w == "deff") deff_ = param;
        else if (w == "ansicpg") ansiCodePage_ = param;
        else if (w == "fonttbl") st_.dest = Dest::FontTable;
        else if (w == "colortbl") {
            st_.dest = Dest::ColorTable;
            colors_.clear();
        } else if (w == "emdash") Unit(u'\u2014');
        else if (w == "endash") Unit(u'\u2013');
        else if (w == "bullet") Unit(u'\u2022');
        else if (w == "lquote") Unit(u'\u2018');
        else if (w == "rquote") Unit(u'\u2019');
        else if (w == "ldblquote") Unit(u'\u201C');
        else if (w == "rdblquote") Unit(u'\u201D');
        else if (w == "emspace") Unit(u'\u2003');
        else if (w == "enspace") Unit(u'\u2002');
        else if (IsSkippedDestination(w)) st_.dest = Dest::Skip;
    }

    static bool IsSkippedDestination(std::string_view w) {
        static constexpr std::string_view kSkipped[] = {
            "stylesheet", "info",      "header",  "headerl",   "headerr",     "headerf",  "footer",
            "footerl",    "footerr",   "footerf", "pict",      "object",      "fldinst",  "listtable",
            "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "filetbl",  "footnote", "annotation",
            "atnid",      "atnauthor", "nonshppict", "shpinst", "themedata", "colorschememapping",
            "latentstyles", "datastore", "generator", "private", "template"};
        return std::find(std::begin(kSkipped), std::end(kSkipped), w) != std::end(kSkipped);
    }

    void UnicodeWord(int param) {
        Unit(static_cast<char16_t>(static_cast<uint32_t>(param) & 0xFFFFu));
        skipChars_ = st_.uc;
    }

    // --- fonts
    struct Font {
        QString name;
        int charset = -1;
    };

    Font* FontEntry(int num) {
        auto it = fonts_.find(num);
        if (it != fonts_.end()) return &it->second;
        if (fonts_.size() >= kMaxTableEntries) return nullptr;
        return &fonts_[num];
    }

    void CommitFontName() {
        FlushBytes();
        if (!fontName_.isEmpty()) {
            if (Font* f = FontEntry(fontNum_)) f->name = fontName_.trimmed();
        }
        fontName_.clear();
    }

    int CurrentCodePage() {
        int charset = -1;
        if (st_.dest == Dest::FontTable) {
            auto it = fonts_.find(fontNum_);
            if (it != fonts_.end()) charset = it->second.charset;
        } else {
            auto it = fonts_.find(st_.font >= 0 ? st_.font : deff_);
            if (it != fonts_.end()) charset = it->second.charset;
        }
        const int cp = CodePageOfCharset(charset);
        return cp != 0 ? cp : ansiCodePage_;
    }

    // --- text
    void Byte(unsigned char b) {
        const int cp = CurrentCodePage();
        if (!bytes_.empty() && cp != bytesCodePage_) FlushBytes();
        bytesCodePage_ = cp;
        bytes_.push_back(static_cast<char>(b));
        // A long text is decoded in pieces, so that no second copy of it is held.
        if (bytes_.size() >= kBytePiece) {
            size_t used = 0;
            QString text = Decode(bytes_, cp, &used);
            bytes_.erase(0, used);
            Append(std::move(text));
        }
    }

    void Unit(char16_t u) {
        FlushBytes();
        Append(QString(QChar(u)));
    }

    void FlushBytes() {
        if (bytes_.empty()) {
            pieceOpen_ = false;  // a run whose last piece took every byte has ended
            return;
        }
        QString text = Decode(bytes_, bytesCodePage_);
        // The bytes are let go before their text goes on.
        if (bytes_.capacity() > kBytePiece)
            std::string().swap(bytes_);
        else
            bytes_.clear();
        Append(std::move(text));
    }

    // Characters that the text does not keep: control characters but the tab (the
    // writer writes none), and those that QTextCursor::insertText would turn into
    // paragraphs or frames (CR, LF, U+2029, U+FDD0, U+FDD1), which only the counted
    // paragraph marks may make.
    static bool Kept(QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 || u == u'\t') && u != 0x2029 && u != 0xFDD0 && u != 0xFDD1;
    }

    void Append(QString s) {
        if (st_.dest == Dest::FontTable) {
            fontName_ += s;
            return;
        }
        if (st_.dest != Dest::Text) return;
        s.removeIf([](QChar c) { return !Kept(c); });
        if (s.isEmpty()) return;
        if (parPending_) {
            EndRun();
            if (build_) cursor_.insertBlock();
            parPending_ = false;
        }
        const FormatKey key{st_.font >= 0 ? st_.font : deff_, st_.halfPoints, st_.bold, st_.italic, st_.underline,
                            st_.color};
        if (runOpen_ && key != runKey_) EndRun();
        if (!runOpen_) {
            runOpen_ = true;
            runKey_ = key;
            // Counting stops at the bound: the text is refused then.
            if (++runs_ >= kMaxRtfRuns && !build_) done_ = true;
        }
        if (!build_) return;
        run_ += s;
        if (run_.size() >= kRunPiece) FlushRun();
    }

    void Paragraph() {
        FlushBytes();
        if (st_.dest != Dest::Text) return;
        if (parPending_) {
            EndRun();
            if (build_) cursor_.insertBlock();
        }
        EndRun();
        SetAlignment();
        parPending_ = true;
    }

    void SetAlignment() {
        if (!build_) return;
        static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(kAlign[st_.align]);
        cursor_.setBlockFormat(bf);
    }

    // Hands the text read so far to the document; the run goes on.
    void FlushRun() {
        if (run_.isEmpty()) return;
        cursor_.insertText(run_, FormatFor(runKey_));
        run_.clear();
    }

    void EndRun() {
        FlushRun();
        runOpen_ = false;
    }

    const QTextCharFormat& FormatFor(const FormatKey& key) {
        auto it = formats_.find(key);
        if (it != formats_.end()) return it->second;
        const auto& [font, halfPoints, bold, italic, underline, color] = key;
        QTextCharFormat f;
        auto fi = fonts_.find(font);
        if (fi != fonts_.end() && !fi->second.name.isEmpty()) f.setFontFamilies(QStringList{fi->second.name});
        f.setFontPointSize(halfPoints / 2.0);
        f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(italic);
        f.setFontUnderline(underline);
        if (color > 0 && static_cast<size_t>(color) < colors_.size() && colors_[static_cast<size_t>(color)].isValid())
            f.setForeground(colors_[static_cast<size_t>(color)]);
        return formats_.emplace(key, f).first->second;
    }

    // The text of bytes in a code page. With `used` the bytes are a piece of a longer
    // run: a character cut at their end is left for the next piece (*used tells how
    // many bytes were read), and the converter keeps its state for it.
    QString Decode(std::string_view bytes, int codePage, size_t* used = nullptr) {
        const bool continued = pieceOpen_;
        pieceOpen_ = used != nullptr;
        if (codePage == 936) {
            // Cut where the decoder's walk ends a character.
            if (used) bytes = bytes.substr(0, *used = GbkCutLength(bytes, bytes.size()));
            return QString::fromStdString(GbkToUtf8(bytes));
        }
        iconv_t cd = Converter(codePage);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            if (used) *used = bytes.size();
            QString s;
            for (char ch : bytes) s += static_cast<unsigned char>(ch) < 0x80 ? QChar(ch) : QChar(0xFFFD);
            return s;
        }
        if (!continued) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(bytes.size() * 4 + 16, '\0');
        char* ip = const_cast<char*>(bytes.data());
        size_t il = bytes.size();
        char* op = out.data();
        size_t ol = out.size();
        while (il > 0) {
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) break;
            if (errno == EILSEQ) {  // a byte that starts no character
                static const char kReplacement[] = "\xEF\xBF\xBD";
                if (ol < 3) break;
                std::copy(kReplacement, kReplacement + 3, op);
                op += 3;
                ol -= 3;
                ++ip;
                --il;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            } else {
                break;  // a character cut at the end: dropped, or left for the next piece
            }
        }
        if (used) *used = bytes.size() - il;
        out.resize(out.size() - ol);
        return QString::fromStdString(out);
    }

    iconv_t Converter(int codePage) {
        auto it = converters_.find(codePage);
        if (it != converters_.end()) return it->second;
        const std::string name = codePage == 950 ? "BIG5" : "CP" + std::to_string(codePage);
        iconv_t cd = iconv_open("UTF-8", name.c_str());
        converters_.emplace(codePage, cd);
        return cd;
    }

    std::string_view in_;
    size_t pos_ = 0;
    bool done_ = false;
    bool build_;
    QTextCursor cursor_;

    ReaderState st_;
    std::vector<ReaderState> stack_;
    int overflow_ = 0;
    int skipChars_ = 0;

    int deff_ = 0;
    int ansiCodePage_ = 936;
    std::map<int, Font> fonts_;
    int fontNum_ = 0;
    QString fontName_;
    std::vector<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;

    std::string bytes_;
    int bytesCodePage_ = 936;
    bool pieceOpen_ = false;  // the bytes go on from a piece decoded before
    QString run_;
    FormatKey runKey_{};
    bool runOpen_ = false;
    size_t runs_ = 0;
    bool parPending_ = false;
    std::map<FormatKey, QTextCharFormat> formats_;
    std::map<int, iconv_t> converters_;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct RtfMarks {
    size_t paragraphs = 0;  // \par, \sect, \page, \row and a backslash before a line end
    size_t runs = 1;        // a bound of the runs of one format
};

// Counts what the reader can make of the input without reading it: the paragraph
// marks wherever they stand, and a bound of the runs, which end only at a paragraph
// mark, at the end of a group or at a word that changes the format. The input is
// taken apart into the reader's tokens (a control symbol, \'hh, a word with its
// parameter and blank, the bytes of \binN), so that no mark the reader sees is
// missed; marks it passes over (in destinations it skips, as fallback characters)
// are counted all the same.
RtfMarks CountRtfMarks(std::string_view in) {
    RtfMarks marks;
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        if (in[i] == '}') {
            ++marks.runs;
            continue;
        }
        if (in[i] != '\\' || i + 1 >= n) continue;
        const char c = in[i + 1];
        if (c == '\'') {  // a hex byte: its two characters are taken whatever they are
            i = std::min(i + 3, n - 1);
            continue;
        }
        if (!IsLetter(c)) {
            if (c == '\r' || c == '\n') ++marks.paragraphs, ++marks.runs;
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < n && IsLetter(in[end])) ++end;
        const std::string_view word = in.substr(i + 1, end - i - 1);
        const bool negative = end + 1 < n && in[end] == '-' && IsDigit(in[end + 1]);
        if (negative) ++end;
        int64_t param = 0;
        while (end < n && IsDigit(in[end])) {
            param = std::min<int64_t>(param * 10 + (in[end] - '0'), int64_t{INT_MAX});
            ++end;
        }
        if (end < n && in[end] == ' ') ++end;
        if (word == "par" || word == "sect" || word == "page" || word == "row") {
            ++marks.paragraphs, ++marks.runs;
        } else if (word == "f" || word == "fs" || word == "b" || word == "i" || word == "cf" || word == "plain" ||
                   word == "deff" || word.substr(0, 2) == "ul") {
            ++marks.runs;
        } else if (word == "bin" && !negative) {
            end += std::min(static_cast<size_t>(param), n - end);
        }
        i = end - 1;
    }
    return marks;
}

// The line ends of plain text: LF, CR LF and a lone CR.
size_t PlainLineEnds(std::string_view in) {
    size_t ends = 0;
    for (size_t i = 0; i < in.size(); ++i)
        if (in[i] == '\n' || (in[i] == '\r' && (i + 1 == in.size() || in[i + 1] != '\n'))) ++ends;
    return ends;
}

bool StartsAsRtf(std::string_view bytes) {
    size_t k = 0;
    while (k < bytes.size() && (bytes[k] == ' ' || bytes[k] == '\r' || bytes[k] == '\n' || bytes[k] == '\t')) ++k;
    return bytes.substr(k, 5) == "{\\rtf";
}

}  // namespace

std::string WriteRtf(const QTextDocument& doc) { return RtfWriter(doc).Write(); }

bool ReadRtf(std::string_view bytes, QTextDocument& doc, std::string* error) {
    if (bytes.size() > kMaxRtfBytes) {
        if (error) *error = "文本太大，无法读取。";
        return false;
    }
    // Every paragraph costs the document a few hundred bytes whatever it holds, so
    // their number is bounded before the document is touched.
    const bool rtf = StartsAsRtf(bytes);
    const RtfMarks marks = rtf ? CountRtfMarks(bytes) : RtfMarks{PlainLineEnds(bytes), 0};
    if (marks.paragraphs >= kMaxRtfParagraphs) {
        if (error) *error = "文本的段落超过 " + std::to_string(kMaxRtfParagraphs) + " 个，无法读取。";
        return false;
    }
    // So does every run of one format (a fragment of the document). When the bound of
    // the runs does not settle it, they are counted by reading the text through once
    // without building anything.
    if (marks.runs >= kMaxRtfRuns) {
        RtfReader counter(bytes, nullptr);
        counter.Read();
        if (counter.Runs() >= kMaxRtfRuns) {
            if (error) *error = "文本的格式变化超过 " + std::to_string(kMaxRtfRuns) + " 处，无法读取。";
            return false;
        }
    }
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.clear();
    if (!rtf) {
        QString text = QString::fromStdString(GbkToUtf8(bytes));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        doc.setPlainText(text);
    } else {
        RtfReader reader(bytes, &doc);
        reader.Read();
    }
    doc.setUndoRedoEnabled(undo);
    return true;
}

std::string NotesPlainText(const QTextDocument& doc) {
    QString text = doc.toPlainText();
    text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

}  // namespace tovk
