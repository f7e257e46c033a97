#include "data/gui/rtf.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>
#include <iconv.h>
#include <map>
#include <vector>

#include "data/base/gbk.h"

namespace tovk {

namespace {

constexpr int kMaxDepth = 256;
constexpr int kMaxHalfPoints = 3276;  // 1638 pt
constexpr int kDefaultHalfPoints = 24;

// Bytes of a code page as UTF-8: GBK through the project's converter, others through
// iconv; a code page iconv does not know reads as Windows-1252.
std::string DecodeBytes(const std::string& bytes, int codePage) {
    if (codePage == 936) return GbkToUtf8(bytes);
    const char* name = codePage == 950 ? "BIG5" : "CP1252";
    iconv_t cd = iconv_open("UTF-8", name);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes.size(), '?');
    std::string out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* o = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1)) break;
        // A byte the code page does not map: '?' and go on.
        if (outLeft == 0) break;
        *o++ = '?';
        --outLeft;
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

int CodePageOfCharset(int charset) {
    switch (charset) {
        case 134: return 936;
        case 136: return 950;
        case 0: return 1252;
        default: return 0;  // the document's code page
    }
}

struct Font {
    int charset = -1;
    std::string nameBytes;
    QString name;
};

enum class Destination { Text, FontTable, ColorTable, Skip };

struct State {
    Destination dest = Destination::Text;
    bool bold = false, italic = false, underline = false;
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    int color = 0;
    Qt::Alignment align = Qt::AlignLeft;
    int ucSkip = 1;
    bool starred = false;  // "\*" seen: an unknown destination word skips the group
};

class Reader {
public:
    Reader(std::string_view in, QTextDocument& doc) : in_(in), doc_(doc), cursor_(&doc) {}

    void Run() {
        doc_.clear();
        cursor_ = QTextCursor(&doc_);
        states_.push_back(State{});
        size_t depthOverflow = 0;
        while (p_ < in_.size()) {
            const char c = in_[p_];
            if (c == '{') {
                ++p_;
                FlushBytes();
                if (states_.size() >= kMaxDepth) {
                    ++depthOverflow;
                } else {
                    State s = states_.back();
                    s.starred = false;
                    states_.push_back(s);
                }
            } else if (c == '}') {
                ++p_;
                FlushBytes();
                if (depthOverflow > 0) {
                    --depthOverflow;
                } else if (states_.size() > 1) {
                    EndGroup();
                }
            } else if (c == '\\') {
                ++p_;
                Control();
            } else if (c == '\r' || c == '\n') {
                ++p_;
            } else {
                ++p_;
                Byte(static_cast<unsigned char>(c));
            }
        }
        FlushBytes();
        FlushRun();
    }

private:
    State& St() { return states_.back(); }

    void EndGroup() {
        const State closing = states_.back();
        if (closing.dest == Destination::FontTable && states_[states_.size() - 2].dest != Destination::FontTable)
            FinishFont();
        FlushRun();
        states_.pop_back();
    }

    // A byte of text in the current destination.
    void Byte(unsigned char b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (St().dest) {
            case Destination::Skip: return;
            case Destination::ColorTable:
                if (b == ';') {
                    colors_.push_back(haveColor_ ? QColor(red_, green_, blue_) : QColor());
                    red_ = green_ = blue_ = 0;
                    haveColor_ = false;
                }
                return;
            case Destination::FontTable:
                if (b == ';')
                    FinishFont();
                else
                    fontName_ += static_cast<char>(b);
                return;
            case Destination::Text: bytes_ += static_cast<char>(b); return;
        }
    }

    void FinishFont() {
        if (fontIndex_ < 0) return;
        Font& f = fonts_[fontIndex_];
        f.charset = fontCharset_;
        int cp = CodePageOfCharset(fontCharset_);
        if (cp == 0) cp = codePage_;
        f.name = QString::fromStdString(DecodeBytes(fontName_, cp)).trimmed();
        fontName_.clear();
        fontIndex_ = -1;
        fontCharset_ = -1;
    }

    int CurrentCodePage() {
        auto it = fonts_.find(St().font);
        if (it != fonts_.end()) {
            const int cp = CodePageOfCharset(it->second.charset);
            if (cp != 0) return cp;
        }
        return codePage_;
    }

    void FlushBytes() {
        if (bytes_.empty()) return;
        text_ += QString::fromStdString(DecodeBytes(bytes_, CurrentCodePage()));
        bytes_.clear();
    }

    QTextCharFormat CharFormat() {
        QTextCharFormat f;
        const State& s = St();
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontPointSize(s.halfPoints / 2.0);
        auto font = fonts_.find(s.font);
        if (font != fonts_.end() && !font->second.name.isEmpty()) f.setFontFamilies({font->second.name});
        if (s.color > 0 && s.color < static_cast<int>(colors_.size()) && colors_[s.color].isValid())
            f.setForeground(colors_[s.color]);
        return f;
    }

    // Writes the pending text in the format it was read in.
    void FlushRun() {
        FlushBytes();
        if (text_.isEmpty()) return;
        if (St().dest == Destination::Text) {
            QTextBlockFormat block = cursor_.blockFormat();
            if (block.alignment() != St().align) {
                block.setAlignment(St().align);
                cursor_.setBlockFormat(block);
            }
            cursor_.insertText(text_, CharFormat());
        }
        text_.clear();
    }

    void Emit(const QString& s) {
        if (St().dest != Destination::Text) return;
        FlushBytes();
        text_ += s;
    }

    void Paragraph() {
        if (St().dest != Destination::Text) return;
        FlushRun();
        QTextBlockFormat block = cursor_.blockFormat();
        block.setAlignment(St().align);
        cursor_.setBlockFormat(block);
        cursor_.insertBlock();
    }

    // Before a change of format, the text read so far keeps the old one.
    void FormatChange() { FlushRun(); }

    void Control() {
        if (p_ >= in_.size()) return;
        const char c = in_[p_];
        if (c == '\'') {
            ++p_;
            if (p_ + 2 > in_.size()) {
                p_ = in_.size();  // a cut \' at the end is dropped
                return;
            }
            auto hex = [](char h) {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            const int hi = hex(in_[p_]), lo = hex(in_[p_ + 1]);
            p_ += 2;
            if (hi >= 0 && lo >= 0) Byte(static_cast<unsigned char>(hi * 16 + lo));
            return;
        }
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++p_;
            switch (c) {
                case '\\': case '{': case '}': Byte(static_cast<unsigned char>(c)); break;
                case '~': Emit(QString(QChar(0xA0))); break;
                case '_': Emit(QString(QChar(0x2011))); break;
                case '*': St().starred = true; break;
                case '\r': case '\n': Paragraph(); break;
                default: break;  // \- and other symbols
            }
            return;
        }
        const size_t start = p_;
        while (p_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[p_])) && p_ - start < 32) ++p_;
        const std::string word(in_.substr(start, p_ - start));
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        if (p_ < in_.size() && in_[p_] == '-') {
            negative = true;
            ++p_;
        }
        size_t digits = 0;
        while (p_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[p_]))) {
            if (digits < 10) param = param * 10 + (in_[p_] - '0');
            ++digits;
            ++p_;
            hasParam = true;
        }
        if (negative) param = -param;
        if (p_ < in_.size() && in_[p_] == ' ') ++p_;
        const int n = static_cast<int>(std::clamp<long long>(param, -2147483647LL, 2147483647LL));
        Word(word, hasParam, n);
    }

    void Word(const std::string& w, bool hasParam, int n) {
        State& s = St();
        if (skipChars_ > 0 && w != "u") skipChars_ = 0;
        static const char* const kSkipped[] = {
            "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr",
            "footerf", "pict", "object", "fldinst", "listtable", "listoverridetable", "rsidtbl", "generator",
            "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore", "nonshppict", "shp",
            "footnote", "annotation", "filetbl", "revtbl", "pgdsctbl"};
        for (const char* k : kSkipped) {
            if (w == k) {
                FlushRun();
                s.dest = Destination::Skip;
                return;
            }
        }
        if (w == "fonttbl") {
            FlushRun();
            s.dest = Destination::FontTable;
            return;
        }
        if (w == "colortbl") {
            FlushRun();
            s.dest = Destination::ColorTable;
            return;
        }
        if (w == "bin") {
            // Binary data: skipped whole.
            const size_t count = hasParam && n > 0 ? static_cast<size_t>(n) : 0;
            p_ = std::min(in_.size(), p_ + count);
            return;
        }
        if (s.dest == Destination::FontTable) {
            if (w == "f") {
                FinishFont();
                fontIndex_ = n;
                fonts_[n];
            } else if (w == "fcharset") {
                fontCharset_ = n;
            }
            return;
        }
        if (s.dest == Destination::ColorTable) {
            int* channel = w == "red" ? &red_ : w == "green" ? &green_ : w == "blue" ? &blue_ : nullptr;
            if (channel != nullptr) {
                *channel = std::clamp(n, 0, 255);
                haveColor_ = true;
            }
            return;
        }
        if (s.starred && w != "fldrslt") {
            // An ignorable destination this reader does not know.
            FlushRun();
            s.dest = Destination::Skip;
            return;
        }
        if (s.dest == Destination::Skip) return;

        if (w == "ansicpg") {
            codePage_ = n == 936 || n == 950 ? n : 1252;
        } else if (w == "u") {
            UnicodeChar(n);
        } else if (w == "uc") {
            s.ucSkip = std::clamp(n, 0, 10);
        } else if (w == "par" || w == "row") {
            Paragraph();
        } else if (w == "line") {
            Emit(QString(QChar::LineSeparator));
        } else if (w == "tab" || w == "cell") {
            Emit(QStringLiteral("\t"));
        } else if (w == "emdash") {
            Emit(QString(QChar(0x2014)));
        } else if (w == "endash") {
            Emit(QString(QChar(0x2013)));
        } else if (w == "lquote") {
            Emit(QString(QChar(0x2018)));
        } else if (w == "rquote") {
            Emit(QString(QChar(0x2019)));
        } else if (w == "ldblquote") {
            Emit(QString(QChar(0x201C)));
        } else if (w == "rdblquote") {
            Emit(QString(QChar(0x201D)));
        } else if (w == "bullet") {
            Emit(QString(QChar(0x2022)));
        } else if (w == "b") {
            FormatChange();
            s.bold = !hasParam || n != 0;
        } else if (w == "i") {
            FormatChange();
            s.italic = !hasParam || n != 0;
        } else if (w == "ul") {
            FormatChange();
            s.underline = !hasParam || n != 0;
        } else if (w == "ulnone") {
            FormatChange();
            s.underline = false;
        } else if (w == "f") {
            FormatChange();
            s.font = n;
        } else if (w == "fs") {
            FormatChange();
            s.halfPoints = std::clamp(hasParam ? n : kDefaultHalfPoints, 1, kMaxHalfPoints);
        } else if (w == "cf") {
            FormatChange();
            s.color = std::max(0, n);
        } else if (w == "plain") {
            FormatChange();
            s.bold = s.italic = s.underline = false;
            s.font = deffont_;
            s.halfPoints = kDefaultHalfPoints;
            s.color = 0;
        } else if (w == "pard") {
            FormatChange();
            s.align = Qt::AlignLeft;
        } else if (w == "ql") {
            s.align = Qt::AlignLeft;
        } else if (w == "qc") {
            s.align = Qt::AlignHCenter;
        } else if (w == "qr") {
            s.align = Qt::AlignRight;
        } else if (w == "qj") {
            s.align = Qt::AlignJustify;
        } else if (w == "deff") {
            deffont_ = n;
            s.font = n;
        }
    }

    void UnicodeChar(int n) {
        char32_t unit = static_cast<char32_t>(n < 0 ? n + 65536 : n) & 0xFFFF;
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
        } else if (unit >= 0xDC00 && unit < 0xE000) {
            if (highSurrogate_ != 0) {
                const char32_t cp = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
                Emit(QString::fromUcs4(&cp, 1));
            }
            highSurrogate_ = 0;
        } else {
            highSurrogate_ = 0;
            Emit(QString(QChar(static_cast<char16_t>(unit))));
        }
        skipChars_ = St().ucSkip;
    }

    std::string_view in_;
    QTextDocument& doc_;
    QTextCursor cursor_;
    size_t p_ = 0;
    std::vector<State> states_;
    std::map<int, Font> fonts_;
    std::vector<QColor> colors_;
    int codePage_ = 1252;
    int deffont_ = 0;
    int fontIndex_ = -1;
    int fontCharset_ = -1;
    std::string fontName_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool haveColor_ = false;
    int skipChars_ = 0;
    char32_t highSurrogate_ = 0;
    std::string bytes_;
    QString text_;
};

// ---- writing ----

std::string Hex(unsigned char b) {
    static const char* kDigits = "0123456789abcdef";
    return std::string("\\'") + kDigits[b >> 4] + kDigits[b & 15];
}

void AppendUnit(std::string& out, char16_t unit) {
    out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
}

void AppendText(std::string& out, const QString& text) {
    for (char32_t c : text.toUcs4()) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == '\n') {
            out += "\\line ";
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            std::string utf8;
            AppendUtf8(utf8, c);
            bool lossy = false;
            const std::string gbk = Utf8ToGbk(utf8, &lossy);
            if (!lossy && !gbk.empty()) {
                for (unsigned char b : gbk) out += Hex(b);
            } else if (c < 0x10000) {
                AppendUnit(out, static_cast<char16_t>(c));
            } else {
                const char32_t v = c - 0x10000;
                AppendUnit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
                AppendUnit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
            }
        }
    }
}

}  // namespace

bool ReadRtf(std::string_view rtf, QTextDocument& document) {
    if (rtf.size() > kMaxRtfBytes) return false;
    size_t first = 0;
    while (first < rtf.size() && static_cast<unsigned char>(rtf[first]) <= ' ') ++first;
    if (rtf.substr(first, 5) != "{\\rtf") {
        // No header: plain GBK text, lines ending in CR LF or LF.
        QString text = QString::fromStdString(GbkToUtf8(rtf));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        document.setPlainText(text);
        return true;
    }
    Reader(rtf, document).Run();
    return true;
}

std::string WriteRtf(const QTextDocument& document) {
    // Tables of the fonts and colours the runs use, in order of first use.
    std::vector<QString> fonts{QStringLiteral("宋体")};
    std::vector<QColor> colors;
    auto fontIndex = [&](const QString& name) {
        auto it = std::find(fonts.begin(), fonts.end(), name);
        if (it != fonts.end()) return static_cast<int>(it - fonts.begin());
        fonts.push_back(name);
        return static_cast<int>(fonts.size() - 1);
    };
    auto colorIndex = [&](const QColor& c) {
        auto it = std::find(colors.begin(), colors.end(), c);
        if (it != colors.end()) return static_cast<int>(it - colors.begin()) + 1;
        colors.push_back(c);
        return static_cast<int>(colors.size());
    };
    std::string body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        body += "\\pard";
        if (align & Qt::AlignHCenter)
            body += "\\qc";
        else if (align & Qt::AlignRight)
            body += "\\qr";
        else if (align & Qt::AlignJustify)
            body += "\\qj";
        else
            body += "\\ql";
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat f = fragment.charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            const QString family = families.isEmpty() ? QStringLiteral("宋体") : families.first();
            const double points = f.fontPointSize() > 0 ? f.fontPointSize() : kDefaultHalfPoints / 2.0;
            body += "{\\f" + std::to_string(fontIndex(family)) + "\\fs" +
                    std::to_string(static_cast<int>(std::lround(points * 2)));
            if (f.foreground().style() != Qt::NoBrush) body += "\\cf" + std::to_string(colorIndex(f.foreground().color()));
            if (f.fontWeight() >= QFont::Bold) body += "\\b";
            if (f.fontItalic()) body += "\\i";
            if (f.fontUnderline()) body += "\\ul";
            body += ' ';
            AppendText(body, fragment.text());
            body += '}';
        }
        if (block.next().isValid()) body += "\\par\n";
    }
    std::string out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset134 ";
        AppendText(out, fonts[i]);
        out += ";}";
    }
    out += "}\n{\\colortbl;";
    for (const QColor& c : colors)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
               std::to_string(c.blue()) + ";";
    out += "}\n\\uc1";
    out += body;
    out += "}\n";
    return out;
}

}  // namespace tovk
