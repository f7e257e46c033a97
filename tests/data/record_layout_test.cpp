// Record layouts: offsets and widths typed from the stored-format tables, checked
// against the field tables, plus the new-record defaults of every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "data/datalist.h"
#include "data/fielddefs.h"
#include "data/base/guid_util.h"

using namespace tovk;

namespace {

// The types a row of the typed table can have. Gap has no counterpart in FieldType: it marks
// filler bytes between fields, listed so that the rows of a kind cover its record without holes.
enum class G { Guid, Int32, Double, Bool, Str, Text, Gap };

// One row of the expected layout. The tests compare these rows with the field table behind
// KindDef, so a changed offset there shows up as a difference instead of silently moving stored
// data.
struct Golden {
    RecordKind kind;
    // Empty for a gap, which has no field to look up; otherwise the exact name given to Find.
    const char* name;
    // Counted in bytes from the start of the record. Each Double lies on a multiple of 8 and each
    // Int32 on a multiple of 4, which is what the gaps provide: in FBFX "Fomulas" ends at 4220 +
    // 256 = 4476, and 4 filler bytes bring "Ratio" to 4480.
    int offset;
    // Bytes taken in the record, not characters of text: a Str of width 31 spends its first byte
    // on the length and holds at most 30 bytes of value.
    int width;
    G type;
};

// Typed from the stored-format tables of the record layouts (not from the code).
const Golden kGolden[] = {
    {RecordKind::FBFX, "UID", 0, 16, G::Guid},
    {RecordKind::FBFX, "FlagLock", 16, 4, G::Int32},
    {RecordKind::FBFX, "OrdCode", 20, 31, G::Str},
    {RecordKind::FBFX, "Code", 51, 31, G::Str},
    {RecordKind::FBFX, "Type", 82, 21, G::Str},
    {RecordKind::FBFX, "Name", 103, 2048, G::Text},
    {RecordKind::FBFX, "Attr", 2151, 2048, G::Text},
    {RecordKind::FBFX, "Unit", 4199, 21, G::Str},
    {RecordKind::FBFX, "Fomulas", 4220, 256, G::Str},
    {RecordKind::FBFX, "", 4476, 4, G::Gap},
    {RecordKind::FBFX, "Ratio", 4480, 8, G::Double},
    {RecordKind::FBFX, "Quantity", 4488, 8, G::Double},
    {RecordKind::FBFX, "Rate", 4496, 8, G::Double},
    {RecordKind::FBFX, "Total", 4504, 8, G::Double},
    {RecordKind::FBFX, "EquipmentRate", 4512, 8, G::Double},
    {RecordKind::FBFX, "EquipmentTotal", 4520, 8, G::Double},
    {RecordKind::FBFX, "Labor", 4528, 8, G::Double},
    {RecordKind::FBFX, "Machine", 4536, 8, G::Double},
    {RecordKind::FBFX, "Material", 4544, 8, G::Double},
    {RecordKind::FBFX, "Other", 4552, 8, G::Double},
    {RecordKind::FBFX, "Measures", 4560, 8, G::Double},
    {RecordKind::FBFX, "Overhead", 4568, 8, G::Double},
    {RecordKind::FBFX, "Fees", 4576, 8, G::Double},
    {RecordKind::FBFX, "Profit", 4584, 8, G::Double},
    {RecordKind::FBFX, "Materialreserve", 4592, 8, G::Double},
    {RecordKind::FBFX, "Taxes", 4600, 8, G::Double},
    {RecordKind::FBFX, "RatePrivilege", 4608, 8, G::Double},
    {RecordKind::FBFX, "Remark", 4616, 256, G::Str},
    {RecordKind::FBFX, "Variable", 4872, 101, G::Str},
    {RecordKind::FBFX, "Mainflag", 4973, 1, G::Bool},
    {RecordKind::FBFX, "RateGroup", 4974, 256, G::Str},
    {RecordKind::FBFX, "", 5230, 2, G::Gap},
    {RecordKind::FBFX, "DEID", 5232, 4, G::Int32},
    {RecordKind::FBFX, "RateClass", 5236, 4, G::Int32},
    {RecordKind::FBFX, "TechnicalTerm", 5240, 256, G::Str},
    {RecordKind::FBFX, "LaborReserve", 5496, 8, G::Double},
    {RecordKind::DEQF, "UID", 0, 16, G::Guid},
    {RecordKind::DEQF, "FlagLock", 16, 4, G::Int32},
    {RecordKind::DEQF, "OrdCode", 20, 31, G::Str},
    {RecordKind::DEQF, "Name", 51, 256, G::Str},
    {RecordKind::DEQF, "Unit", 307, 21, G::Str},
    {RecordKind::DEQF, "Rate", 328, 8, G::Double},
    {RecordKind::DEQF, "Total", 336, 8, G::Double},
    {RecordKind::DEQF, "Remark", 344, 256, G::Str},
    {RecordKind::DEQF, "Formula", 600, 256, G::Str},
    {RecordKind::DEQF, "FeeID", 856, 4, G::Int32},
    {RecordKind::DEQF, "", 860, 4, G::Gap},
    {RecordKind::DEHL, "UID", 0, 16, G::Guid},
    {RecordKind::DEHL, "FlagLock", 16, 4, G::Int32},
    {RecordKind::DEHL, "OrdCode", 20, 31, G::Str},
    {RecordKind::DEHL, "Code", 51, 31, G::Str},
    {RecordKind::DEHL, "Name", 82, 256, G::Str},
    {RecordKind::DEHL, "Spe", 338, 256, G::Str},
    {RecordKind::DEHL, "Unit", 594, 21, G::Str},
    {RecordKind::DEHL, "", 615, 1, G::Gap},
    {RecordKind::DEHL, "Quantity", 616, 8, G::Double},
    {RecordKind::DEHL, "Price", 624, 8, G::Double},
    {RecordKind::DEHL, "LimitedPrice", 632, 8, G::Double},
    {RecordKind::DEHL, "Remark", 640, 31, G::Str},
    {RecordKind::DEHL, "ResourceType", 671, 31, G::Str},
    {RecordKind::DEHL, "", 702, 2, G::Gap},
    {RecordKind::JBXX, "OrdCode", 20, 31, G::Str},
    {RecordKind::JBXX, "Name", 51, 256, G::Str},
    {RecordKind::JBXX, "Unit", 307, 21, G::Str},
    {RecordKind::JBXX, "Content", 328, 256, G::Str},
    {RecordKind::JBXX, "Remark", 584, 256, G::Str},
    {RecordKind::JBXX, "Variable", 840, 256, G::Str},
    {RecordKind::JBXX, "Required", 1096, 21, G::Str},
    {RecordKind::JBXX, "", 1117, 3, G::Gap},
    {RecordKind::FeeCal, "OrdCode", 20, 31, G::Str},
    {RecordKind::FeeCal, "Name", 51, 256, G::Str},
    {RecordKind::FeeCal, "", 307, 5, G::Gap},
    {RecordKind::FeeCal, "MeasuresUpper", 312, 8, G::Double},
    {RecordKind::FeeCal, "MeasuresLower", 320, 8, G::Double},
    {RecordKind::FeeCal, "Overhead", 328, 8, G::Double},
    {RecordKind::FeeCal, "Fees", 336, 8, G::Double},
    {RecordKind::FeeCal, "Profit", 344, 8, G::Double},
    {RecordKind::FeeCal, "Taxes", 352, 8, G::Double},
    {RecordKind::FeeCal, "RatePrivilege", 360, 8, G::Double},
    {RecordKind::FeeCal, "RateID", 368, 4, G::Int32},
    {RecordKind::FeeCal, "Remark", 372, 256, G::Str},
    {RecordKind::FeeCal, "Variable", 628, 31, G::Str},
    {RecordKind::FeeCal, "", 659, 5, G::Gap},
    {RecordKind::OOUnit, "OrdCode", 20, 31, G::Str},
    {RecordKind::OOUnit, "Name", 51, 256, G::Str},
    {RecordKind::OOUnit, "Unit", 307, 21, G::Str},
    {RecordKind::OOUnit, "Total", 328, 8, G::Double},
    {RecordKind::OOUnit, "Remark", 336, 256, G::Str},
    {RecordKind::OOUnit, "Variable", 592, 31, G::Str},
    {RecordKind::OOUnit, "Quantity", 623, 256, G::Str},
    {RecordKind::OOUnit, "", 879, 1, G::Gap},
    {RecordKind::OOUnit, "Price", 880, 8, G::Double},
    {RecordKind::OOUnit, "Spe", 888, 256, G::Str},
    {RecordKind::OOUnit, "Level", 1144, 4, G::Int32},
    {RecordKind::OOUnit, "", 1148, 4, G::Gap},
    {RecordKind::RCJUnit, "OrdCode", 20, 31, G::Str},
    {RecordKind::RCJUnit, "Code", 51, 31, G::Str},
    {RecordKind::RCJUnit, "Name", 82, 256, G::Str},
    {RecordKind::RCJUnit, "Spe", 338, 256, G::Str},
    {RecordKind::RCJUnit, "Unit", 594, 21, G::Str},
    {RecordKind::RCJUnit, "", 615, 1, G::Gap},
    {RecordKind::RCJUnit, "Quantity", 616, 8, G::Double},
    {RecordKind::RCJUnit, "Price", 624, 8, G::Double},
    {RecordKind::RCJUnit, "LimitedPrice", 632, 8, G::Double},
    {RecordKind::RCJUnit, "MaterialsBC", 640, 8, G::Double},
    {RecordKind::RCJUnit, "TC", 648, 31, G::Str},
    {RecordKind::RCJUnit, "Remark", 679, 31, G::Str},
    {RecordKind::RCJUnit, "", 710, 2, G::Gap},
    {RecordKind::RCJUnit, "SupplyPrice", 712, 8, G::Double},
    {RecordKind::RCJUnit, "YSPrice", 720, 8, G::Double},
    {RecordKind::RCJUnit, "SupplyCondition", 728, 256, G::Str},
    {RecordKind::RCJUnit, "ResourceType", 984, 31, G::Str},
    {RecordKind::RCJUnit, "EvaluationItem", 1015, 1, G::Bool},
    {RecordKind::RCJUnit, "IsZBCL", 1016, 1, G::Bool},
    {RecordKind::RCJUnit, "IsPSCLORSB", 1017, 1, G::Bool},
    {RecordKind::RCJUnit, "ResourceMark", 1018, 1, G::Bool},
    {RecordKind::RCJUnit, "", 1019, 5, G::Gap},
    {RecordKind::PHB, "OrdCode", 20, 31, G::Str},
    {RecordKind::PHB, "Code", 51, 31, G::Str},
    {RecordKind::PHB, "ConcreteStrength", 82, 31, G::Str},
    {RecordKind::PHB, "CementStrength", 113, 31, G::Str},
    {RecordKind::PHB, "Grading", 144, 31, G::Str},
    {RecordKind::PHB, "WaterCementRatio", 175, 31, G::Str},
    {RecordKind::PHB, "", 206, 2, G::Gap},
    {RecordKind::PHB, "Cement", 208, 8, G::Double},
    {RecordKind::PHB, "Sand", 216, 8, G::Double},
    {RecordKind::PHB, "Pebble", 224, 8, G::Double},
    {RecordKind::PHB, "Water", 232, 8, G::Double},
    {RecordKind::PHB, "Admixture", 240, 8, G::Double},
    {RecordKind::PHB, "Additive", 248, 8, G::Double},
    {RecordKind::PHB, "Price", 256, 8, G::Double},
    {RecordKind::PHB, "ConcreteBC", 264, 8, G::Double},
    {RecordKind::PHB, "Remark", 272, 256, G::Str},
    {RecordKind::PHB, "SpareText", 528, 21, G::Str},
    {RecordKind::PHB, "", 549, 3, G::Gap},
    {RecordKind::PHB, "SpareValue", 552, 8, G::Double},
    {RecordKind::PHBCL, "Code", 20, 31, G::Str},
    {RecordKind::PHBCL, "Unit", 51, 21, G::Str},
    {RecordKind::PHBCL, "LimitedPrice", 72, 8, G::Double},
    {RecordKind::PHBCL, "MaterialsBC", 80, 8, G::Double},
    {RecordKind::Construct, "OrdCode", 20, 31, G::Str},
    {RecordKind::Construct, "Code", 51, 31, G::Str},
    {RecordKind::Construct, "Name", 82, 256, G::Str},
    {RecordKind::Construct, "Spe", 338, 256, G::Str},
    {RecordKind::Construct, "SpareText", 594, 21, G::Str},
    {RecordKind::Construct, "", 615, 1, G::Gap},
    {RecordKind::Construct, "FirstKindCost", 616, 8, G::Double},
    {RecordKind::Construct, "Labour", 624, 8, G::Double},
    {RecordKind::Construct, "Gasoline", 632, 8, G::Double},
    {RecordKind::Construct, "Diesel", 640, 8, G::Double},
    {RecordKind::Construct, "Electricity", 648, 8, G::Double},
    {RecordKind::Construct, "Wind", 656, 8, G::Double},
    {RecordKind::Construct, "Water", 664, 8, G::Double},
    {RecordKind::Construct, "Coal", 672, 8, G::Double},
    {RecordKind::Construct, "Firewood", 680, 8, G::Double},
    {RecordKind::Construct, "SecondKindCost", 688, 8, G::Double},
    {RecordKind::Construct, "Total", 696, 8, G::Double},
    {RecordKind::Construct, "MachineBC", 704, 8, G::Double},
    {RecordKind::Construct, "Remark", 712, 256, G::Str},
    {RecordKind::Construct, "SpareValue", 968, 8, G::Double},
    {RecordKind::ConstructCL, "Code", 20, 31, G::Str},
    {RecordKind::ConstructCL, "Unit", 51, 21, G::Str},
    {RecordKind::ConstructCL, "LimitedPrice", 72, 8, G::Double},
    {RecordKind::FSD, "Code", 20, 31, G::Str},
    {RecordKind::FSD, "Name", 51, 256, G::Str},
    {RecordKind::FSD, "Unit", 307, 21, G::Str},
    {RecordKind::FSD, "Fomulas", 328, 256, G::Str},
    {RecordKind::FSD, "Total", 584, 8, G::Double},
    {RecordKind::FSD, "Remark", 592, 256, G::Str},
    {RecordKind::SSL, "Code", 20, 31, G::Str},
    {RecordKind::SSL, "Name", 51, 256, G::Str},
    {RecordKind::SSL, "Unit", 307, 21, G::Str},
    {RecordKind::SSL, "Fomulas", 328, 256, G::Str},
    {RecordKind::SSL, "Price", 584, 8, G::Double},
    {RecordKind::SSL, "Ratio", 592, 8, G::Double},
    {RecordKind::SSL, "Total", 600, 8, G::Double},
    {RecordKind::SSL, "Remark", 608, 256, G::Str},
    {RecordKind::SSLGX, "Code", 20, 31, G::Str},
    {RecordKind::SSLGX, "Name", 51, 256, G::Str},
    {RecordKind::SSLGX, "Fomulas", 307, 256, G::Str},
    {RecordKind::SSLGX, "", 563, 5, G::Gap},
    {RecordKind::SSLGX, "Price", 568, 8, G::Double},
};

// Whole record sizes, trailing gaps included: the last FBFX field starts at 5496 and takes 8
// bytes, giving 5504. The tests below loop over this map, so a kind with rows in kGolden but no
// entry here would not be tested at all.
const std::map<RecordKind, int> kSizes = {
    {RecordKind::JBXX, 1120}, {RecordKind::FeeCal, 664},     {RecordKind::OOUnit, 1152},
    {RecordKind::FBFX, 5504}, {RecordKind::DEQF, 864},        {RecordKind::DEHL, 704},
    {RecordKind::RCJUnit, 1024}, {RecordKind::PHB, 560},      {RecordKind::PHBCL, 88},
    {RecordKind::Construct, 976}, {RecordKind::ConstructCL, 80}, {RecordKind::FSD, 848},
    {RecordKind::SSL, 864},   {RecordKind::SSLGX, 576},
};

// Gives the complete layout of one kind in offset order, gaps included. The names are compared as
// string_view, by their characters; comparing the plain pointers would compare addresses.
std::vector<Golden> GoldenOf(RecordKind k) {
    std::vector<Golden> v;
    for (const Golden& g : kGolden)
        if (g.kind == k) v.push_back(g);
    // The common head is listed only with the bill-part kinds.
    if (std::none_of(v.begin(), v.end(), [](const Golden& g) { return std::string_view(g.name) == "UID"; })) {
        // The head fills bytes 0 to 19, 16 for the UID and 4 for FlagLock, so it meets the first
        // listed field of such a kind at offset 20.
        v.push_back({k, "UID", 0, 16, G::Guid});
        v.push_back({k, "FlagLock", 16, 4, G::Int32});
    }
    // The head was added at the end, and the tiling test walks the rows with a running offset, so
    // they must be put in ascending order here.
    std::sort(v.begin(), v.end(), [](const Golden& a, const Golden& b) { return a.offset < b.offset; });
    return v;
}

// Translates a row's type for comparison with the field table. There is no default label, so a
// compiler that checks switches over enums can report a type added to G but not handled here.
FieldType ToFieldType(G g) {
    switch (g) {
        case G::Guid: return FieldType::Guid;
        case G::Int32: return FieldType::Int32;
        case G::Double: return FieldType::Double;
        case G::Bool: return FieldType::Bool;
        case G::Str: return FieldType::Str;
        case G::Text: return FieldType::Text;
        // A gap has no field type; the caller skips gaps before asking.
        case G::Gap: break;
    }
    // Reached only for a gap, to give the function a value on every path; the value carries no
    // meaning.
    return FieldType::Guid;
}

}  // namespace

// Checks the typed rows for consistency among themselves and against the sizes, and the code's
// recordSize against the same sizes. A typing slip in kGolden therefore shows here, and not only
// as a mismatch with the field table.
TEST(RecordLayout, FieldsAndGapsTileEveryRecordExactly) {
    for (auto [kind, size] : kSizes) {
        SCOPED_TRACE(KindDef(kind).name);
        EXPECT_EQ(KindDef(kind).recordSize, size);
        // The first byte not yet covered by a row.
        int next = 0;
        for (const Golden& g : GoldenOf(kind)) {
            // A smaller offset means that two rows overlap, a larger one that bytes between them
            // are not accounted for.
            EXPECT_EQ(g.offset, next) << g.name;
            next = g.offset + g.width;
        }
        // The last row must end where the record ends: for DEHL the gap at 702 with 2 bytes
        // reaches 704.
        EXPECT_EQ(next, size);
    }
}

// Compares in both directions: each typed field must be in the field table with the same offset,
// width and type, and the field table may hold no name that was not typed.
TEST(RecordLayout, FieldTableMatchesStoredLayout) {
    for (auto [kind, size] : kSizes) {
        const RecordKindDef& def = KindDef(kind);
        SCOPED_TRACE(def.name);
        // Collects the names seen for this kind; it has to be complete before the search for extra
        // fields at the end.
        std::set<std::string> golden;
        for (const Golden& g : GoldenOf(kind)) {
            // Gaps are not in the field table, so looking one up by its empty name would fail the
            // test.
            if (g.type == G::Gap) continue;
            golden.insert(g.name);
            const FieldDef* f = def.Find(g.name);
            // An assertion that ends the test, because the pointer is dereferenced right after;
            // the remaining kinds are then not compared.
            ASSERT_NE(f, nullptr) << g.name;
            EXPECT_EQ(f->offset, g.offset) << g.name;
            EXPECT_EQ(f->width, g.width) << g.name;
            EXPECT_EQ(f->type, ToFieldType(g.type)) << g.name;
        }
        // Catches a field added to the code without a row in kGolden, which the loop above cannot
        // notice.
        for (const FieldDef& f : def.fields) EXPECT_TRUE(golden.count(f.name)) << "extra field " << f.name;
    }
}

// Writes raw bytes at the typed offset and reads them back through the accessor with the code's
// own FieldDef. The value comes back only when both agree on the place and the accessor decodes
// the stored form.
TEST(RecordLayout, AccessorsReadKnownBytesAtTheirOffsets) {
    for (auto [kind, size] : kSizes) {
        const RecordKindDef& def = KindDef(kind);
        SCOPED_TRACE(def.name);
        for (const Golden& g : GoldenOf(kind)) {
            if (g.type == G::Gap) continue;
            // A new zeroed record for each field, so bytes written for one field cannot make the
            // check of another pass.
            std::vector<uint8_t> rec(static_cast<size_t>(size), 0);
            uint8_t* at = rec.data() + g.offset;
            // Needs the name to be in the field table, which FieldTableMatchesStoredLayout asserts
            // for the same rows.
            const FieldDef& f = *def.Find(g.name);
            switch (g.type) {
                case G::Int32: {
                    // A negative number also shows that the sign survives the reading.
                    int32_t v = -12345;
                    // Copied as bytes, since writing through an int32_t pointer into a uint8_t
                    // buffer would break the aliasing rules.
                    std::memcpy(at, &v, 4);
                    EXPECT_EQ(GetIntField(rec.data(), f), -12345) << g.name;
                    break;
                }
                case G::Double: {
                    // Has an exact binary form, so it can be compared for equality.
                    double v = 1234.5;
                    std::memcpy(at, &v, 8);
                    EXPECT_EQ(GetDoubleField(rec.data(), f), 1234.5) << g.name;
                    break;
                }
                case G::Bool:
                    // Not 1 on purpose: a stored flag with another nonzero value must read as true
                    // as well.
                    at[0] = 7;
                    EXPECT_TRUE(GetBoolField(rec.data(), f)) << g.name;
                    break;
                case G::Guid:
                    for (int i = 0; i < 16; ++i) at[i] = static_cast<uint8_t>(i);
                    // The first three groups are stored with the low byte first, so bytes 00 01 02
                    // 03 print as 03020100 and 04 05 as 0504; the last eight bytes print in stored
                    // order.
                    EXPECT_EQ(GuidToString(GetGuidField(rec.data(), f)), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
                    break;
                case G::Str:
                    // The first byte is the length, so only the two bytes after it belong to the
                    // value.
                    at[0] = 2;
                    at[1] = 'a';
                    at[2] = 'b';
                    at[3] = 'c';  // past the length: not part of the value
                    EXPECT_EQ(GetTextField(rec.data(), f), "ab") << g.name;
                    // The length byte takes one byte of the width: 256 leaves 255, the largest
                    // length one byte can state.
                    EXPECT_EQ(f.Capacity(), g.width - 1);
                    break;
                case G::Text:
                    // Four bytes, to include the ending NUL; unlike a Str, this type has no length
                    // byte and its value starts at the field's first byte.
                    std::memcpy(at, "xyz", 4);
                    EXPECT_EQ(GetTextField(rec.data(), f), "xyz") << g.name;
                    break;
                // Not reached, as gaps are skipped above; it is listed so that the switch names
                // each value of G.
                case G::Gap: break;
            }
        }
    }
}
