#pragma once
// The import kinds: the rows of an imported exchange file, read back through the
// library's I_Exterior server, go into the open project one kind after the other.
//
// Each kind first runs its preparation (import_rules.h) and then its assignment,
// which fills the kind's data set through one server call and writes the rows into
// the project table. The 21 kinds, their order, tables, server operations and
// progress texts are the one table ImportKinds(); TImport (import_run.h) runs them.
#include <cstdint>
#include <span>
#include <string>

#include "data/datalist.h"
#include "exchange_client/import_frame.h"
#include "exchange_client/import_rules.h"
#include "exchange_interfaces/exchange.h"

namespace tovk {

enum class ImportKind : uint8_t {
    JBXX, JZGC, JDGC, JSGC, CSXM, QTXM, LXXM, GCHZ, ZYCL, RCJHZ, JGCL,
    JGJX, PHB, PHBCL, JXTB, JXTBCL, FDJ, SDJ, DDJ, SSL, SSLGX,
};
inline constexpr int kImportKindCount = 21;

struct ImportKindDef;
using PrepareFn = void (*)(TDataList& table, bool tenderSide);
using AssignFn = void (*)(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);

struct ImportKindDef {
    ImportKind kind;
    const char* table;         // project table code
    PrepareFn prepare;
    AssignFn assign;
    ServerOp op;               // the kind's rows (bill rows for the bill parts)
    const char* progressText;  // nullptr: the previous text stays
    int part;                  // bill part 0..3, -1 for the other kinds
    bool prepareAsTender;      // the preparation is passed True whatever the side
};

// The 21 kinds in the order they are imported.
std::span<const ImportKindDef> ImportKinds();
const ImportKindDef& ImportKindOf(ImportKind kind);

// ---- assignments: Assign(table, server, kind, ctx) ----
// The other-items kind runs TQTXMAssgin when g_IsImportQTXMQuantities is set and
// TQTXMAssgin_Quibe otherwise (the default); they differ only on the tendering side
// for rows other than "YSST_QTXM_YLJ".

struct TJBXXAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
// The four bill parts (part index in the kind).
struct TFBFXAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TQTXMAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TQTXMAssgin_Quibe {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TLXXMAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TGCHZAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TZYCLAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TJGCLAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TJGJXAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
// The kinds read on the bidding side only; on the tendering side their tables stay
// empty.
struct TRCJHZAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TPHBAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TPHBCLAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TJXTBAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TJXTBCLAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TFDJAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TSDJAssgin : TFDJAssgin {};
struct TDDJAssgin : TFDJAssgin {};
struct TSSLAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};
struct TSSLGXAssgin {
    static void Assign(TDataList& table, I_Exterior& server, const ImportKindDef& kind, const ImportContext& ctx);
};

}  // namespace tovk
