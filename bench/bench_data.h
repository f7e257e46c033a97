#pragma once
// Generated projects for the benchmarks: every field of every record filled with a
// value of its type, texts in GBK.
#include <cstdint>

#include "data/database.h"

namespace tovk::bench {

struct GenerateCounts {
    long bills = 0;             // bill items, spread over the four bill tables in turn
    int feesPerBill = 0;        // norm fees of each bill item
    int resourcesPerBill = 0;   // norm resources of each bill item
    // The other 18 tables in fixed proportions: per 100,000 of this number 10,000 rows
    // in all (50 JBXX, 20 FLSZ, 200 GCHZ, ..., 1,500 ZYCL, 3,000 CJHZ, 300 JGCL,
    // 100 JGJX, ...).
    long otherBase = 0;
};

// The data-file benchmark's project of about rows rows: 9 % bill items with 4 norm
// fees and 5 norm resources each, rows / 10 rows over the other tables.
inline GenerateCounts DataFileCounts(long rows) { return {rows * 9 / 100, 4, 5, rows}; }

// Fills every field of a record with a value of its type; texts are GBK.
void FillRecord(uint8_t* rec, RecordKind kind, long n);
// Appends the generated rows to the (empty) tables of db.
void Generate(TYQDataBase& db, const GenerateCounts& counts);

}  // namespace tovk::bench
