/*
 * Fills tables with repeatable synthetic rows, so two runs with the same counts produce the same
 * field values. One running number drives everything: the generator raises it before each record,
 * and the filler derives every field from it and the field's definition.
 */
#include "bench/bench_data.h"

#include <iterator>
#include <string>
#include <utility>

#include "data/base/gbk.h"

namespace tovk::bench {

void FillRecord(uint8_t* rec, RecordKind kind, long n) {
    // Converted once, on the first call, so later records pay only for the field writes.
    static const std::string texts[] = {
        Utf8ToGbk("混凝土浇筑 C25 二级配"), Utf8ToGbk("钢筋制作安装"), Utf8ToGbk("立方米"),
        Utf8ToGbk("土方开挖 运距 1km"), Utf8ToGbk("水泥 P.O42.5"), Utf8ToGbk("机械台班费 柴油发电机"),
    };
    const RecordKindDef& def = KindDef(kind);
    for (const FieldDef& f : def.fields) {
        switch (f.type) {
            case FieldType::Guid: {
                // The first part holds the low 32 bits of n, so GUIDs stay distinct until n passes
                // that range.
                Guid g{static_cast<uint32_t>(n), 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, static_cast<uint8_t>(n)}};
                SetGuidField(rec, f, g);
                break;
            }
            case FieldType::Int32: SetIntField(rec, f, static_cast<int32_t>(n % 1000)); break;
            case FieldType::Double: SetDoubleField(rec, f, static_cast<double>(n % 977) * 1.25); break;
            case FieldType::Bool: SetBoolField(rec, f, n % 2 == 0); break;
            case FieldType::Str:
            // Adding the offset varies the texts within a record: n = 1 at offset 8 picks index 9
            // % 6 = 3.
            case FieldType::Text: SetTextFieldRaw(rec, f, texts[static_cast<size_t>(n + f.offset) % std::size(texts)]); break;
        }
    }
}

void Generate(TYQDataBase& db, const GenerateCounts& counts) {
    long n = 0;
    TFBFXDataList* billTables[] = {&db.JZGC(), &db.JDGC(), &db.JSGC(), &db.CSXM()};
    for (long b = 0; b < counts.bills; ++b) {
        TFBFXDataList& list = *billTables[b % 4];
        auto* item = static_cast<TFBFXDataItem*>(list.AppendBlank());
        // With 4 fees and 5 resources the first bill takes number 1, its children 2 to 10, the
        // next bill 11.
        FillRecord(item->Bytes(), RecordKind::FBFX, ++n);
        for (int k = 0; k < counts.feesPerBill; ++k)
            FillRecord(item->DEQF().AppendBlank()->Data(), RecordKind::DEQF, ++n);
        for (int k = 0; k < counts.resourcesPerBill; ++k)
            FillRecord(item->DEHL().AppendBlank()->Data(), RecordKind::DEHL, ++n);
    }
    const std::pair<const char*, long> shares[] = {
        {"JBXX", 50},    {"FLSZ", 20},   {"GCHZ", 200}, {"QTXM", 100}, {"LXXM", 100},  {"ZYCL", 1500},
        {"CJHZ", 3000},  {"JGCL", 300},  {"JGJX", 100}, {"PHB", 500},  {"PHBCL", 1500}, {"JXTB", 500},
        {"JXTBCL", 1500}, {"FDJ", 50},   {"SDJ", 50},   {"DDJ", 50},   {"SSL", 200},   {"SSLGX", 280},
    };
    for (const auto& [code, share] : shares) {
        TDataList& list = *db.Table(code);
        // Multiplying before dividing keeps small shares, yet the result still truncates: share 50
        // with otherBase 1000 gives no rows.
        for (long i = share * counts.otherBase / 100000; i > 0; --i)
            FillRecord(list.AppendBlank()->Data(), list.Kind(), ++n);
    }
}

}  // namespace tovk::bench
