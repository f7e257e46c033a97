/*
 * Builds a renamed copy of one face out of a font file or a font collection. DeriveTextFace finds
 * the first face of the wanted family, reads its name and character tables, drops code points that
 * share a glyph with a printable character, and has both tables and then the whole file written
 * anew. The readers check ranges before they read and return nothing on damage. Until the tables
 * are copied for output, they are views into the caller's data, which must stay alive and
 * unchanged during the call.
 */
#include "data/gui/font_face.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace tovk {

namespace {

// Puts the first letter in the highest byte, as U32 reads it from the file, so tags compare as
// plain integers: "name" gives 0x6E616D65. The array of five is four letters and the terminating
// null.
constexpr std::uint32_t MakeTag(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// Big-endian reads over a byte range; every read is checked against the range.
class Bytes {
public:
    explicit Bytes(std::string_view d) : d_(d) {}
    // Subtracting instead of adding keeps a huge offset from wrapping round. With 10 bytes, Has(8,
    // 4) compares 4 with the 2 left and says no. The reads below index directly, so a caller asks
    // Has first.
    bool Has(std::size_t off, std::size_t n) const { return off <= d_.size() && n <= d_.size() - off; }
    std::uint16_t U16(std::size_t o) const {
        return std::uint16_t(std::uint8_t(d_[o]) << 8 | std::uint8_t(d_[o + 1]));
    }
    std::uint32_t U32(std::size_t o) const { return std::uint32_t(U16(o)) << 16 | U16(o + 2); }
    std::string_view Sub(std::size_t off, std::size_t n) const { return d_.substr(off, n); }
    std::size_t size() const { return d_.size(); }

private:
    std::string_view d_;
};

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(char(v >> 8 & 0xFF));
    out.push_back(char(v & 0xFF));
}
// The high half goes first, which gives big-endian order: 0x00010203 becomes the bytes 00 01 02
// 03.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}
// Overwrites four bytes that must already exist; it does not lengthen the string.
void Set32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = char(v >> (24 - 8 * i) & 0xFF);
}

// Adds the data as big-endian 32-bit words, wrapping at 32 bits. A short last word is filled with
// zeros, so a table gives the same sum before and after padding: 01 02 03 04 05 gives 0x01020304 +
// 0x05000000 = 0x06020304.
std::uint32_t CheckSum(std::string_view d) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < d.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < d.size() ? std::uint8_t(d[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

using Tables = std::map<std::uint32_t, std::string_view>;

// The table directory of the face whose header starts at `at`.
std::optional<Tables> ReadFace(const Bytes& file, std::size_t at) {
    if (!file.Has(at, 12)) return std::nullopt;
    const std::uint32_t version = file.U32(at);
    if (version != 0x00010000 && version != MakeTag("OTTO") && version != MakeTag("true")) return std::nullopt;
    const std::size_t count = file.U16(at + 4);
    // The directory is a 12-byte header and 16 bytes per table, so 10 tables need 172 bytes.
    if (!file.Has(at + 12, count * 16)) return std::nullopt;
    Tables tables;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rec = at + 12 + i * 16;
        const std::size_t off = file.U32(rec + 8), len = file.U32(rec + 12);
        // Offsets count from the start of the file, not of the face, which lets faces of a
        // collection share tables. One table outside the file refuses the whole face.
        if (!file.Has(off, len)) return std::nullopt;
        // If a tag occurs twice, the later record wins.
        tables[file.U32(rec)] = file.Sub(off, len);
    }
    return tables;
}

// The text stays undecoded, so records of platforms this code does not interpret can be written
// back unchanged.
struct NameRecord {
    std::uint16_t platform, encoding, language, id;
    std::string text;  // the stored bytes
};

// The records of a name table with copies of their texts. The texts together may
// not exceed the table: records pointing again and again at the same long text
// would otherwise be copied (and written) without bound.
std::optional<std::vector<NameRecord>> ReadNames(std::string_view table) {
    const Bytes name(table);
    if (!name.Has(0, 6)) return std::nullopt;
    const std::size_t count = name.U16(2), strings = name.U16(4);
    if (!name.Has(6, count * 12)) return std::nullopt;
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += name.U16(6 + i * 12 + 8);
    if (total > table.size()) return std::nullopt;
    std::vector<NameRecord> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rec = 6 + i * 12;
        // A text's offset counts from the string storage, whose own start is given in the table
        // header.
        const std::size_t len = name.U16(rec + 8), off = strings + name.U16(rec + 10);
        if (!name.Has(off, len)) return std::nullopt;
        records.push_back({name.U16(rec), name.U16(rec + 2), name.U16(rec + 4), name.U16(rec + 6),
                           std::string(name.Sub(off, len))});
    }
    return records;
}

// Both encodings store big-endian UTF-16, which lets AsciiName read the text in pairs of bytes.
bool IsWindowsUnicode(const NameRecord& r) { return r.platform == 3 && (r.encoding == 1 || r.encoding == 10); }

// Each byte becomes one 16-bit unit ("A" becomes 00 41), so the input must be ASCII; UTF-8 bytes
// of other characters would turn into separate wrong characters.
std::string Utf16(std::string_view ascii) {
    std::string out;
    for (char c : ascii) Put16(out, std::uint8_t(c));
    return out;
}

// The English Windows name with the given id, as ASCII; empty when missing or not ASCII.
std::string AsciiName(const std::vector<NameRecord>& names, std::uint16_t id) {
    for (const NameRecord& r : names) {
        // 0x409 is US English. A text of odd length cannot be UTF-16 and is passed over.
        if (!IsWindowsUnicode(r) || r.language != 0x409 || r.id != id || r.text.size() % 2) continue;
        std::string out;
        for (std::size_t i = 0; i < r.text.size(); i += 2) {
            const unsigned unit = std::uint8_t(r.text[i]) << 8 | std::uint8_t(r.text[i + 1]);
            // The first fitting record decides: one character outside ASCII gives an empty name,
            // and later records are not tried.
            if (unit == 0 || unit >= 0x80) return {};
            out.push_back(char(unit));
        }
        return out;
    }
    return {};
}

std::string WithoutBlanks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out.push_back(c);
    return out;
}

// Writes a name table under the new family. Family "My Text" and style "Bold" give the full name
// "My Text Bold" and the PostScript name "MyText-Bold", which may hold no spaces.
std::string BuildNames(const std::vector<NameRecord>& original, std::string_view family, std::string_view style) {
    // Names that identify the face are written anew; copyright, licence, vendor and
    // the like are kept as the font carries them.
    static constexpr std::uint16_t identity[] = {1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25};
    // Only ids 1, 2, 3, 4 and 6 are added again below. Id 16 must stay out: AsciiName's caller
    // prefers it to id 1, as other font readers do, and it would bring back the old family.
    std::vector<NameRecord> records;
    for (const NameRecord& r : original)
        if (std::find(std::begin(identity), std::end(identity), r.id) == std::end(identity)) records.push_back(r);
    const std::string full = std::string(family) + " " + std::string(style);
    const std::string ps = WithoutBlanks(family) + "-" + WithoutBlanks(style);
    for (auto [id, text] : {std::pair<std::uint16_t, std::string>{1, std::string(family)},
                            {2, std::string(style)},
                            {3, full},
                            {4, full},
                            {6, ps}})
        records.push_back({3, 1, 0x409, id, Utf16(text)});
    // OpenType wants the records in this order; the new ones were appended at the end, so they
    // have to be sorted in.
    std::stable_sort(records.begin(), records.end(), [](const NameRecord& a, const NameRecord& b) {
        return std::tie(a.platform, a.encoding, a.language, a.id) < std::tie(b.platform, b.encoding, b.language, b.id);
    });
    std::string out, strings;
    Put16(out, 0);
    Put16(out, std::uint32_t(records.size()));
    // The strings begin after the 6-byte header and 12 bytes per record: 66 for 5 records.
    Put16(out, std::uint32_t(6 + records.size() * 12));
    for (const NameRecord& r : records) {
        for (std::uint16_t v : {r.platform, r.encoding, r.language, r.id}) Put16(out, v);
        Put16(out, std::uint32_t(r.text.size()));
        // The size before the text is appended is this text's offset in the storage.
        Put16(out, std::uint32_t(strings.size()));
        strings += r.text;
    }
    return out + strings;
}

using CodeMap = std::map<char32_t, std::uint16_t>;

// Reads the groups of first code, last code and first glyph into the map. On false the map may be
// partly filled and must not be used.
bool ReadFormat12(const Bytes& cmap, std::size_t sub, CodeMap& map) {
    if (!cmap.Has(sub, 16)) return false;
    const std::size_t groups = cmap.U32(sub + 12);
    // Comparing with size / 12 first keeps groups * 12 from overflowing where size_t has 32 bits.
    if (groups > cmap.size() / 12 || !cmap.Has(sub + 16, groups * 12)) return false;
    std::size_t total = 0;
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t at = sub + 16 + g * 12;
        const char32_t first = cmap.U32(at), last = cmap.U32(at + 4);
        const std::uint32_t glyph = cmap.U32(at + 8);
        if (last < first || last > 0x10FFFF || glyph + (last - first) > 0xFFFF) return false;
        total += last - first + 1;
        if (total > 0x110000) return false;  // overlapping groups
        // Glyphs rise with the codes: a group from 0x41 starting at glyph 36 maps 0x43 to 38.
        // Glyph 0 means a missing character, so it gets no entry.
        for (char32_t c = first; c <= last; ++c)
            if (glyph + (c - first) != 0) map[c] = std::uint16_t(glyph + (c - first));
    }
    return true;
}

// Reads the older subtable, limited to 16-bit codes, whose segments lie in four parallel arrays.
// As with format 12, a false result leaves the map unfit for use.
bool ReadFormat4(const Bytes& cmap, std::size_t sub, CodeMap& map) {
    if (!cmap.Has(sub, 14)) return false;
    const std::size_t segX2 = cmap.U16(sub + 6), length = cmap.U16(sub + 2);
    // The field holds twice the segment count, hence must be even. Three segments give 6, and 16 +
    // 4 * 6 = 40 bytes are the least length.
    if (!cmap.Has(sub, length) || segX2 % 2 || 16 + 4 * segX2 > length) return false;
    // The extra 2 skips the padding field between the end codes and the start codes.
    const std::size_t ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
    // The segments of a sound table are apart and cover at most the 65,536 code
    // points of the plane; overlapping ones would be walked again and again.
    std::size_t total = 0;
    for (std::size_t s = 0; s < segX2; s += 2) {
        const char32_t first = cmap.U16(starts + s), last = cmap.U16(ends + s);
        if (first <= last) total += last - first + 1;
    }
    if (total > 0x10000) return false;
    for (std::size_t s = 0; s < segX2; s += 2) {
        const char32_t first = cmap.U16(starts + s), last = cmap.U16(ends + s);
        const std::uint16_t delta = cmap.U16(deltas + s), range = cmap.U16(ranges + s);
        // 0xFFFF closes the segment list and is no character.
        for (char32_t c = first; c <= last && c != 0xFFFF; ++c) {
            std::uint32_t glyph;
            if (range == 0) {
                // The delta works modulo 65536, so it can lower the number: 0x41 + 0xFFE3 =
                // 0x10024, which leaves glyph 0x24.
                glyph = (c + delta) & 0xFFFF;
            } else {
                // A range offset counts from its own place in the array, hence ranges + s. With s
                // = 2, range = 8 and the fourth code of the segment, the glyph number lies at
                // ranges + 2 + 8 + 6.
                const std::size_t at = ranges + s + range + 2 * (c - first);
                if (!cmap.Has(at, 2) || at + 2 > sub + length) return false;
                glyph = cmap.U16(at);
                // A stored 0 means no glyph and must be tested before the delta turns it into
                // another number.
                if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
            }
            if (glyph != 0) map[c] = std::uint16_t(glyph);
        }
    }
    return true;
}

struct UnicodeMap {
    CodeMap codes;
    std::string_view variations;  // the format 14 subtable, kept as it stands
};

// Picks the first Unicode subtable of format 12 and of format 4, and keeps the variation sequences
// apart. Subtables of other encodings are skipped, but an offset outside the table refuses it all.
std::optional<UnicodeMap> ReadCmap(std::string_view table) {
    const Bytes cmap(table);
    if (!cmap.Has(0, 4)) return std::nullopt;
    const std::size_t count = cmap.U16(2);
    if (!cmap.Has(4, count * 8)) return std::nullopt;
    std::optional<std::size_t> full, bmp;
    UnicodeMap result;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t platform = cmap.U16(4 + i * 8), encoding = cmap.U16(6 + i * 8);
        const std::size_t sub = cmap.U32(8 + i * 8);
        if (!cmap.Has(sub, 8)) return std::nullopt;
        const std::uint16_t format = cmap.U16(sub);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (!unicode) continue;
        if (format == 12 && !full) full = sub;
        if (format == 4 && !bmp) bmp = sub;
        // Format 14 lists variation sequences, not plain characters, so it cannot serve as the
        // main map. Its length is a 32-bit field directly after the format.
        if (format == 14 && platform == 0 && encoding == 5) {
            const std::size_t length = cmap.U32(sub + 2);
            if (!cmap.Has(sub, length)) return std::nullopt;
            result.variations = cmap.Sub(sub, length);
        }
    }
    // Format 12 is preferred because it also reaches code points above 0xFFFF. If it is damaged,
    // the result is a failure, with no fallback to format 4.
    if (full ? !ReadFormat12(cmap, *full, result.codes) : !bmp || !ReadFormat4(cmap, *bmp, result.codes))
        return std::nullopt;
    return result;
}

std::string BuildCmap(const CodeMap& codes, std::string_view variations) {
    std::string groups;
    std::uint32_t count = 0;
    for (auto it = codes.begin(); it != codes.end();) {
        auto last = it;
        // A run goes on only while code and glyph both rise by one: 0x41, 0x42, 0x43 on glyphs 36,
        // 37, 50 make the groups 0x41–0x42 and 0x43. The map's order leaves the groups sorted and
        // without overlap, as the format demands.
        for (auto next = std::next(it); next != codes.end() && next->first == last->first + 1 &&
                                        next->second == last->second + 1;
             ++next)
            last = next;
        Put32(groups, it->first);
        Put32(groups, last->first);
        Put32(groups, it->second);
        ++count;
        it = std::next(last);
    }
    std::string format12;
    Put16(format12, 12);
    Put16(format12, 0);
    Put32(format12, std::uint32_t(16 + groups.size()));
    Put32(format12, 0);
    Put32(format12, count);
    format12 += groups;

    const bool hasVariations = !variations.empty();
    // Offsets count from the start of the table: 4 bytes and 8 per record make 28 with variations
    // and 20 without.
    const std::uint32_t header = 4 + 8 * (hasVariations ? 3 : 2);
    const std::uint32_t at12 = header, at14 = header + std::uint32_t(format12.size());
    std::string out;
    Put16(out, 0);
    Put16(out, hasVariations ? 3 : 2);
    // The records must be sorted by platform and encoding: 0/4, 0/5, 3/10. The first and last
    // point to the same subtable, so the map is stored once.
    Put16(out, 0), Put16(out, 4), Put32(out, at12);
    if (hasVariations) Put16(out, 0), Put16(out, 5), Put32(out, at14);
    Put16(out, 3), Put16(out, 10), Put32(out, at12);
    out += format12;
    out += variations;
    return out;
}

// Puts the directory and the tables together, in tag order because the map is sorted. A head table
// must arrive with its checksum adjustment set to 0, since the sums here are taken over it.
std::string BuildFont(std::uint32_t version, const std::map<std::uint32_t, std::string>& tables) {
    const std::size_t count = tables.size();
    // The search fields rest on the largest power of two within the count: 10 tables give 8 and
    // log 3, so 128, 3 and 160 - 128 = 32 are written.
    std::size_t power = 1, log = 0;
    while (power * 2 <= count) power *= 2, ++log;
    std::string out;
    Put32(out, version);
    Put16(out, std::uint32_t(count));
    Put16(out, std::uint32_t(power * 16));
    Put16(out, std::uint32_t(log));
    Put16(out, std::uint32_t(count * 16 - power * 16));
    std::size_t offset = 12 + count * 16;
    std::size_t headAt = 0;
    for (const auto& [tag, bytes] : tables) {
        Put32(out, tag);
        Put32(out, CheckSum(bytes));
        Put32(out, std::uint32_t(offset));
        Put32(out, std::uint32_t(bytes.size()));
        // The checksum adjustment lies at 8 in the head table; a shorter one has none.
        if (tag == MakeTag("head") && bytes.size() >= 12) headAt = offset;
        // Tables start at multiples of 4, so 13 bytes take up 16. The loop below must pad and
        // order the tables the same way, or the offsets just written would be wrong.
        offset += (bytes.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, bytes] : tables) {
        out += bytes;
        out.append((4 - bytes.size() % 4) % 4, '\0');
    }
    // The adjustment brings the sum of the whole file to 0xB1B0AFBA. It has to come last, when all
    // other bytes are in place; 0 can stand for "none" because no table starts before the
    // directory's end.
    if (headAt) Set32(out, headAt + 8, 0xB1B0AFBA - CheckSum(out));
    return out;
}

}  // namespace

// Tries the faces in file order and takes the first whose family equals the wanted one byte for
// byte. Damage in the matching face's character map or head table ends the search with a refusal
// instead of moving on to the next face. The reason goes to the caller's search object, which is
// reset first; without one, only the empty result tells of the failure.
std::optional<DerivedFace> DeriveTextFace(std::string_view data, std::string_view family, std::string_view newFamily,
                                          const std::function<bool(char32_t)>& printable, FaceSearch* search) {
    FaceSearch own;
    FaceSearch& searched = search ? *search : own;
    searched = FaceSearch{};
    const auto refuse = [&](std::string why) -> std::optional<DerivedFace> {
        searched.refusal = std::move(why);
        return std::nullopt;
    };
    const std::string quoted = "“" + std::string(family) + "”";

    const Bytes file(data);
    std::vector<std::size_t> faces;
    // A collection holds its face count at 8 and the face offsets from 12 on; a single font is
    // treated as one face at offset 0.
    if (file.Has(0, 12) && file.U32(0) == MakeTag("ttcf")) {
        const std::size_t count = file.U32(8);
        if (count > data.size() / 4 || !file.Has(12, count * 4)) return refuse("字体集合的字体列表超出了文件");
        faces.reserve(count);
        for (std::size_t i = 0; i < count; ++i) faces.push_back(file.U32(12 + i * 4));
    } else {
        faces.push_back(0);
    }

    // A collection may list one offset any number of times, and its faces may share a
    // name table: each is read once. What is read to find the family, each face's
    // directory and each name table, lies apart in a sound file, so more of it than
    // the file holds means that they overlap, and the file is refused.
    std::unordered_set<std::size_t> seen;
    // The key is the table's offset and length. No value means an unreadable table, an empty
    // string one without a usable ASCII family name.
    std::map<std::pair<std::size_t, std::size_t>, std::optional<std::string>> families;  // by name table
    std::size_t read = 0;
    bool anyFace = false;
    for (std::size_t at : faces) {
        if (!seen.insert(at).second) continue;
        // A directory that does not fit the file is refused at once, without cost.
        const std::size_t directory = file.Has(at, 12) ? 12 + std::size_t{file.U16(at + 4)} * 16 : 0;
        if (file.Has(at, directory)) read += directory;
        if (read > data.size()) return refuse("字体集合中的字体互相重叠，文件已损坏");
        const auto tables = ReadFace(file, at);
        // A face that cannot be read or lacks one of these tables is skipped, as a later one may
        // still match.
        if (!tables || !tables->contains(MakeTag("name")) || !tables->contains(MakeTag("cmap"))) continue;
        anyFace = true;
        const std::string_view nameTable = tables->at(MakeTag("name"));
        const std::pair key{std::size_t(nameTable.data() - data.data()), nameTable.size()};
        auto known = families.find(key);
        if (known == families.end()) {
            read += nameTable.size();
            if (read > data.size()) return refuse("字体集合中的字体互相重叠，文件已损坏");
            ++searched.namesRead;
            std::optional<std::string> faceFamily;
            if (const auto names = ReadNames(nameTable)) {
                // Id 16 holds the family that spans all weights, while id 1 may include the
                // weight, such as "Light"; it serves only when id 16 gives nothing.
                faceFamily = AsciiName(*names, 16);
                if (faceFamily->empty()) faceFamily = AsciiName(*names, 1);
            }
            known = families.emplace(key, std::move(faceFamily)).first;
        }
        if (!known->second || *known->second != family) continue;
        const auto names = ReadNames(nameTable);  // read as above, once more for the records
        if (!names) continue;

        // A head table too short for its checksum adjustment is damage.
        if (tables->contains(MakeTag("head")) && tables->at(MakeTag("head")).size() < 12)
            return refuse("字体" + quoted + "的head表已损坏");
        auto cmap = ReadCmap(tables->at(MakeTag("cmap")));
        if (!cmap) return refuse("字体" + quoted + "的字符映射表已损坏");
        // A glyph that one of the program's characters draws belongs to that character:
        // every other code point mapped to it is dropped.
        std::unordered_set<std::uint16_t> owned;
        // The owned glyphs are gathered in a pass of their own, because an unprintable code may
        // come before the printable one that shares its glyph. If "-" (0x2D) is printable and 0xAD
        // is not, and both use glyph 16, 0xAD is dropped. Two printable codes on one glyph both
        // stay, as do unprintable codes whose glyph no printable one uses.
        for (const auto& [c, glyph] : cmap->codes)
            if (printable(c)) owned.insert(glyph);
        DerivedFace result;
        for (auto it = cmap->codes.begin(); it != cmap->codes.end();) {
            if (!printable(it->first) && owned.contains(it->second)) {
                result.droppedCodes.push_back(it->first);
                it = cmap->codes.erase(it);
            } else {
                ++it;
            }
        }
        std::string style = AsciiName(*names, 2);
        if (style.empty()) style = "Regular";
        // The tables are copied here, so the finished font does not depend on the caller's data.
        std::map<std::uint32_t, std::string> out;
        // No glyph substitutions: a substituted glyph (the Latin "locl" forms of the
        // digits, ligatures) is reached from no character, and the PDF's text map,
        // which knows glyphs only through the character map, would leave it out. The
        // signature no longer matches the rewritten tables.
        for (const auto& [tag, bytes] : *tables)
            if (tag != MakeTag("DSIG") && tag != MakeTag("GSUB")) out[tag] = std::string(bytes);
        out[MakeTag("cmap")] = BuildCmap(cmap->codes, cmap->variations);
        out[MakeTag("name")] = BuildNames(*names, newFamily, style);
        // Clears the old adjustment, which would otherwise enter both the head table's checksum
        // and the sum over the file.
        if (out.contains(MakeTag("head"))) Set32(out[MakeTag("head")], 8, 0);
        // The version comes from the source face, so a font starting with "OTTO" keeps that mark.
        result.font = BuildFont(file.U32(at), out);
        return result;
    }
    // The message tells a file with readable faces but no matching family from one without a
    // readable face.
    return refuse(anyFace ? "字体文件中没有字体" + quoted : std::string("不是OpenType字体文件，或其表已损坏"));
}

}  // namespace tovk
