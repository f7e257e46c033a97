#pragma once
// The revise step: carries the values that the last calculation check wrote into
// its checked copy back into the open project, for every finding that lies in a bill
// part or a summary table.
#include <cstdint>

#include "checking/check_base.h"
#include "checking/check_intf.h"

namespace tovk {

// The revise step refused to write: the project is no longer the one the last check
// ran over (or no check ran to its end). The message says so to the user.
class TReviseRefused : public TCheckError {
public:
    using TCheckError::TCheckError;
};

// A fingerprint of every stored byte of the project's tables and sub-tables: equal
// for equal projects, and for two projects that differ in any byte different but
// with a negligible chance.
uint64_t ProjectFingerprint(TYQDataBase& db);

class Trevise {
public:
    // For each finding of g_CheckManager (progress (i, n, "正在修正" + CheckType)):
    // the finding's row in source (the checked copy) is copied into the same row of
    // target (the open project). The row is the one at RowNo - 1 when it still has
    // the finding's UID, else the row with that UID; a row that is gone is skipped.
    // Copied: of bill rows Fomulas, the 17 numbers Ratio .. RatePrivilege and
    // LaborReserve; of summary rows Total, Quantity and Price. Keys, codes, names,
    // kinds and the norm sub-lists stay. Modules other than JZBF, JDBF, JSBF, LSBF,
    // GCHZ, QTXM and LXGZ are skipped; MustRepear is not consulted.
    static void Revise(TYQDataBase* target, TYQDataBase* source, const TCheckProgressEvent& onProgress);
};

}  // namespace tovk
