// .xlsx (Office Open XML in a zip) through the zip layer and pugixml.
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>

#include "data/base/gbk.h"
#include "data/base/number.h"
#include "data/base/zip_container.h"
#include "shell/excel/workbook/workbook_readers.h"

namespace tovk::workbook_detail {

namespace {

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Element and attribute names compared without their namespace prefix.
const char* Local(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
bool Is(const pugi::xml_node& n, const char* local) {
    const char* name = n.name();
    if (std::strcmp(name, local) == 0) return true;  // the usual, unprefixed name
    return std::strchr(name, ':') && std::strcmp(Local(name), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& parent, const char* local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && Is(n, local)) return n;
    return {};
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The folder of a part name ("xl/workbook.xml" -> "xl/").
std::string Folder(std::string_view part) {
    const size_t slash = part.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(part.substr(0, slash + 1));
}

// A relationship target as a part name: absolute targets start at the package root,
// relative ones at the source's folder; "." and ".." segments are resolved.
std::string Resolve(std::string_view folder, std::string_view target) {
    std::string joined = !target.empty() && target[0] == '/' ? std::string(target.substr(1))
                                                             : std::string(folder) + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
        size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string seg = joined.substr(start, end - start);
        if (seg == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!seg.empty() && seg != ".") {
            parts.push_back(seg);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// "_xHHHH_" escapes of the format (characters XML cannot carry, such as CR).
std::string Unescape(std::string s) {
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            int v = 0;
            bool ok = true;
            for (size_t k = 2; k < 6 && ok; ++k) {
                const int h = hex(s[i + k]);
                ok = h >= 0;
                v = v * 16 + h;
            }
            if (ok && (v < 0xD800 || v > 0xDFFF)) {
                AppendUtf8(out, static_cast<uint32_t>(v));
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of its runs; phonetic
// runs (<rPh>) are left out.
std::string ItemText(const pugi::xml_node& item) {
    std::string text;
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        if (Is(n, "t")) {
            text += n.child_value();
        } else if (Is(n, "r")) {
            for (pugi::xml_node t = n.first_child(); t; t = t.next_sibling())
                if (t.type() == pugi::node_element && Is(t, "t")) text += t.child_value();
        }
    }
    return Unescape(std::move(text));
}

// Column and row (from 0) of a reference like "AB12". False for anything else.
bool ParseRef(const char* ref, uint32_t& row, uint32_t& column) {
    uint64_t c = 0, r = 0;
    const char* p = ref;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        c = c * 26 + static_cast<uint64_t>((*p | 0x20) - 'a' + 1);
        if (c > kMaxXlsxColumns) return false;
    }
    if (p == ref) return false;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + static_cast<uint64_t>(*p - '0');
        if (r > kMaxXlsxRows) return false;
    }
    if (p == digits || *p != '\0' || r == 0) return false;
    row = static_cast<uint32_t>(r - 1);
    column = static_cast<uint32_t>(c - 1);
    return true;
}

bool ParseIndex(const char* s, uint64_t limit, uint64_t& out) {
    uint64_t v = 0;
    const char* p = s;
    while (*p == ' ') ++p;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > limit) return false;
    }
    while (*p == ' ') ++p;
    if (p == digits || *p != '\0') return false;
    out = v;
    return true;
}

// A number as the program shows it. A plain decimal that already is in that form
// (no exponent, at most 15 significant digits, no leading or trailing zeros, not
// small enough for the exponent form) is taken as it is; the rest goes through the
// parser and the formatter.
bool InGeneralForm(const char* v) {
    const char* p = v;
    if (*p == '-') ++p;
    const char* intStart = p;
    while (*p >= '0' && *p <= '9') ++p;
    const size_t intDigits = static_cast<size_t>(p - intStart);
    if (intDigits == 0 || (intDigits > 1 && *intStart == '0')) return false;
    const bool zeroInt = intDigits == 1 && *intStart == '0';
    size_t significant = zeroInt ? 0 : intDigits;
    if (*p == '.') {
        const char* frac = ++p;
        while (*p >= '0' && *p <= '9') ++p;
        const size_t fracDigits = static_cast<size_t>(p - frac);
        if (fracDigits == 0 || p[-1] == '0') return false;
        size_t lead = 0;
        if (zeroInt)
            while (lead < fracDigits && frac[lead] == '0') ++lead;
        if (zeroInt && lead >= 4) return false;  // near the exponent form: let the formatter decide
        significant += fracDigits - lead;
    } else if (zeroInt && v[0] == '-') {
        return false;  // "-0"
    }
    return *p == '\0' && significant <= 15;
}

std::string NumberText(const char* v) {
    if (InGeneralForm(v)) return std::string(v);
    if (const std::optional<double> d = ParseNumber(v)) return FormatNumber(*d);
    return std::string(v);
}

class XlsxReader : public WorkbookReader {
public:
    bool Open(const std::filesystem::path& file, std::string* error) {
        file_ = file;
        switch (zip_.Open(file)) {
        case ZipReader::OpenResult::Ok: break;
        case ZipReader::OpenResult::IoError: return Fail("无法打开文件", error);
        case ZipReader::OpenResult::NoEntries: return Fail("工作簿已损坏", error);
        }
        for (const ZipEntry& e : zip_.Entries()) entries_.emplace(e.name, &e);

        std::string workbookPart = "xl/workbook.xml";
        std::map<std::string, std::string> rootRels;
        if (Relationships("", rootRels, nullptr, "/officeDocument")) {
            auto it = rootRels.find(" type");
            if (it != rootRels.end()) workbookPart = it->second;
        }
        std::string xml;
        pugi::xml_document doc;
        if (!ReadPart(workbookPart, xml, error) || !Parse(doc, xml, error)) return false;

        std::map<std::string, std::string> rels;
        Relationships(workbookPart, rels, error, "/sharedStrings");
        auto shared = rels.find(" type");
        sharedPart_ = shared != rels.end() ? shared->second : Folder(workbookPart) + "sharedStrings.xml";

        const pugi::xml_node sheets = Child(Child(doc, "workbook"), "sheets");
        for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
            if (s.type() != pugi::node_element || !Is(s, "sheet")) continue;
            std::string rid;
            for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
                if (std::strcmp(Local(a.name()), "id") == 0 && std::strchr(a.name(), ':')) rid = a.value();
            auto target = rels.find(rid);
            if (target == rels.end()) return Fail("工作簿已损坏", error);
            names_.push_back(s.attribute("name").value());
            sheetParts_.push_back(target->second);
        }
        if (names_.empty()) return Fail("工作簿中没有工作表", error);
        return true;
    }

    const std::vector<std::string>& SheetNames() const override { return names_; }

    bool ReadSheet(size_t index, uint32_t maxColumns, SheetData& out, std::string* error) override {
        out = SheetData{};
        out.rowReserve = std::min<uint32_t>(maxColumns, 64);
        if (index >= sheetParts_.size()) return Fail("没有这个工作表", error);
        if (!LoadSharedStrings(error)) return false;
        // The shared strings go into the sheet's pool once; their cells refer to them.
        std::vector<SheetData::Span> sharedSpans(shared_.size());
        for (size_t k = 0; k < shared_.size(); ++k)
            if (!out.AddText(shared_[k], sharedSpans[k])) return Fail("工作表过大", error);
        std::string xml;
        pugi::xml_document doc;
        if (!ReadPart(sheetParts_[index], xml, error) || !Parse(doc, xml, error)) return false;

        const pugi::xml_node data = Child(Child(doc, "worksheet"), "sheetData");
        // A cell's text is never longer than its XML; reserving spares the regrowth.
        out.pool.reserve(out.pool.size() + xml.size() / 8);
        uint32_t row = 0;
        bool firstRow = true;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !Is(r, "row")) continue;
            // A row without "r" follows the previous one.
            uint64_t rowNumber = 0;
            if (const pugi::xml_attribute ra = r.attribute("r")) {
                if (!ParseIndex(ra.value(), kMaxXlsxRows, rowNumber) || rowNumber == 0)
                    return Fail("工作簿已损坏", error);
                row = static_cast<uint32_t>(rowNumber - 1);
            } else if (!firstRow) {
                if (++row >= kMaxXlsxRows) return Fail("工作簿已损坏", error);
            }
            firstRow = false;
            uint32_t column = 0;
            bool firstCell = true;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !Is(c, "c")) continue;
                // A cell without "r" follows the previous one in its row.
                const char* ref = nullptr;
                const char* type = "";
                for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                    const char* name = a.name();
                    if (name[0] == 'r' && name[1] == '\0') ref = a.value();
                    else if (name[0] == 't' && name[1] == '\0') type = a.value();
                }
                if (ref) {
                    if (!ParseRef(ref, row, column)) return Fail("工作簿已损坏", error);
                } else if (!firstCell) {
                    if (++column >= kMaxXlsxColumns) return Fail("工作簿已损坏", error);
                }
                firstCell = false;
                if (column >= maxColumns) continue;
                const bool number = type[0] == '\0' || std::strcmp(type, "n") == 0;
                if (number || std::strcmp(type, "s") == 0) {
                    const pugi::xml_node v = Child(c, "v");
                    if (!v) continue;
                    const char* value = v.child_value();
                    uint64_t k = 0;
                    if (!number) {
                        if (ParseIndex(value, UINT32_MAX, k) && k < sharedSpans.size()) out.Put(row, column, sharedSpans[k]);
                        continue;
                    }
                    if (InGeneralForm(value)) {
                        if (!out.Put(row, column, std::string_view(value))) return Fail("工作表过大", error);
                        continue;
                    }
                }
                if (!out.Put(row, column, CellText(c, type))) return Fail("工作表过大", error);
            }
        }
        return true;
    }

private:
    bool Fail(std::string_view what, std::string* error) const {
        if (error) *error = Message(what, file_);
        return false;
    }

    const ZipEntry* Find(const std::string& name) const {
        auto it = entries_.find(name);
        if (it != entries_.end()) return it->second;
        for (const auto& [n, e] : entries_)  // part names compare without case
            if (SameAsciiNoCase(n, name)) return e;
        return nullptr;
    }

    bool ReadPart(const std::string& name, std::string& out, std::string* error) {
        const ZipEntry* e = Find(name);
        if (!e) return Fail("工作簿已损坏", error);
        if (e->size > kMaxWorkbookPartBytes) return Fail("工作簿的部件过大", error);
        if (!zip_.Read(*e, out)) return Fail("工作簿已损坏", error);
        return true;
    }

    bool Parse(pugi::xml_document& doc, std::string& xml, std::string* error) const {
        if (!doc.load_buffer_inplace(xml.data(), xml.size(), kParseOptions, pugi::encoding_utf8))
            return Fail("工作簿已损坏", error);
        return true;
    }

    // Reads the relationships of a part ("" for the package) into id -> part name;
    // the first relationship whose type ends with typeTail is also stored under the
    // key " type". A missing relationships part gives false without an error.
    bool Relationships(const std::string& part, std::map<std::string, std::string>& out, std::string* error,
                       std::string_view typeTail) {
        const std::string folder = Folder(part);
        const std::string relsPart = folder + "_rels/" + part.substr(folder.size()) + ".rels";
        if (!Find(relsPart)) return false;
        std::string xml;
        pugi::xml_document doc;
        if (!ReadPart(relsPart, xml, error) || !Parse(doc, xml, error)) return false;
        for (pugi::xml_node r = Child(doc, "Relationships").first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !Is(r, "Relationship")) continue;
            if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
            const std::string target = Resolve(folder, r.attribute("Target").value());
            out[r.attribute("Id").value()] = target;
            if (EndsWith(r.attribute("Type").value(), typeTail) && !out.count(" type")) out[" type"] = target;
        }
        return true;
    }

    bool LoadSharedStrings(std::string* error) {
        if (sharedLoaded_) return true;
        if (Find(sharedPart_)) {
            std::string xml;
            pugi::xml_document doc;
            if (!ReadPart(sharedPart_, xml, error) || !Parse(doc, xml, error)) return false;
            for (pugi::xml_node si = Child(doc, "sst").first_child(); si; si = si.next_sibling())
                if (si.type() == pugi::node_element && Is(si, "si")) shared_.push_back(ItemText(si));
        }
        sharedLoaded_ = true;
        return true;
    }

    // The text of a cell that is not a shared string.
    static std::string CellText(const pugi::xml_node& c, const char* type) {
        if (std::strcmp(type, "inlineStr") == 0) return ItemText(Child(c, "is"));
        const pugi::xml_node v = Child(c, "v");
        if (!v) return {};
        const char* value = v.child_value();
        if (type[0] == '\0' || std::strcmp(type, "n") == 0) return NumberText(value);
        if (std::strcmp(type, "b") == 0) return std::strcmp(value, "0") == 0 ? "False" : "True";
        if (std::strcmp(type, "str") == 0) return Unescape(value);
        if (std::strcmp(type, "s") == 0) return {};  // an index outside the shared strings
        return value;  // "e" (the error's text), "d" (the date as written)
    }

    std::filesystem::path file_;
    ZipReader zip_{kStandardZipSignatures};
    std::map<std::string, const ZipEntry*> entries_;
    std::vector<std::string> names_, sheetParts_;
    std::string sharedPart_;
    std::vector<std::string> shared_;
    bool sharedLoaded_ = false;
};

}  // namespace

std::unique_ptr<WorkbookReader> OpenXlsx(const std::filesystem::path& file, std::string* error) {
    auto reader = std::make_unique<XlsxReader>();
    if (!reader->Open(file, error)) return nullptr;
    return reader;
}

}  // namespace tovk::workbook_detail
