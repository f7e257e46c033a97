/*
 * Holds the fixed table that drives an import: each entry pairs a kind's preparation and
 * assignment functions with its project table, the server call that supplies its rows and the
 * progress text. It is built at compile time, so lookups need no set-up. Iterating it gives the
 * import order, while a lookup by kind uses the enum value as index; a compile-time check keeps
 * the two in step.
 */
#include "exchange_client/import_driver.h"

namespace tovk {
namespace {

// Takes the addresses of the static Prepare and Assign, so a type that lacks one or has an
// unsuitable signature fails to compile. An inherited Assign yields the base function: FDJ, SDJ
// and DDJ share one, which tells them apart by the definition it is passed.
template <class Prep, class Asg>
constexpr ImportKindDef Kind(ImportKind kind, const char* table, ServerOp op, const char* text, int part = -1,
                             bool prepareAsTender = false) {
    return {kind, table, &Prep::Prepare, &Asg::Assign, op, text, part, prepareAsTender};
}

constexpr const char* kBillText = "正在导入分部分项.....";

using E = I_Exterior;
constexpr ImportKindDef kKinds[kImportKindCount] = {
    Kind<TJBXXPerpare, TJBXXAssgin>(ImportKind::JBXX, "JBXX", &E::GetJBXX, "正在导入基本信息....."),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JZGC, "JZGC", &E::GetJZBF, kBillText, 0),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JDGC, "JDGC", &E::GetJDBF, kBillText, 1),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::JSGC, "JSGC", &E::GetJSBF, kBillText, 2),
    Kind<TFBFXPerpare, TFBFXAssgin>(ImportKind::CSXM, "CSXM", &E::GetCSXM, kBillText, 3),
    // The assignment of other items is chosen by g_IsImportQTXMQuantities at run time.
    Kind<TQTXMPerpare, TQTXMAssgin>(ImportKind::QTXM, "QTXM", &E::GetQTXM, "正在导入其他项目....."),
    Kind<TLXXMPerpare, TLXXMAssgin>(ImportKind::LXXM, "LXXM", &E::GetLXXM, "正在导入零星项目....."),
    Kind<TGCHZPerpare, TGCHZAssgin>(ImportKind::GCHZ, "GCHZ", &E::GetGCHZ, "正在导入工程汇总....."),
    Kind<TZYCLPerpare, TZYCLAssgin>(ImportKind::ZYCL, "ZYCL", &E::GetZYCL, "正在导入主要材料....."),
    Kind<TRCJHZPerpare, TRCJHZAssgin>(ImportKind::RCJHZ, "CJHZ", &E::GetCJHZ, nullptr),
    Kind<TJGCLPerpare, TJGCLAssgin>(ImportKind::JGCL, "JGCL", &E::GetJGCL, "正在导入甲供材料....."),
    Kind<TJGJXPerpare, TJGJXAssgin>(ImportKind::JGJX, "JGJX", &E::GetJGJX, "正在导入甲供机械....."),
    Kind<TPHBPerpare, TPHBAssgin>(ImportKind::PHB, "PHB", &E::GetPHB, "正在导入配合比....."),
    Kind<TPHBCLPerpare, TPHBCLAssgin>(ImportKind::PHBCL, "PHBCL", &E::GetPHB_CL, "正在导入配合比材料.....", -1, true),
    Kind<TJXTBPerpare, TJXTBAssgin>(ImportKind::JXTB, "JXTB", &E::GetJXTB, "正在导入机械台班....."),
    Kind<TJXTBCLPerpare, TJXTBCLAssgin>(ImportKind::JXTBCL, "JXTBCL", &E::GetJXTB_CL, "正在导入机械台班材料.....", -1,
                                        true),
    Kind<TFDJPerpare, TFDJAssgin>(ImportKind::FDJ, "FDJ", &E::GetFDJ, nullptr),
    Kind<TSDJPerpare, TSDJAssgin>(ImportKind::SDJ, "SDJ", &E::GetSDJ, nullptr),
    Kind<TDDJPerpare, TDDJAssgin>(ImportKind::DDJ, "DDJ", &E::GetDDJ, nullptr),
    Kind<TSSLPerpare, TSSLAssgin>(ImportKind::SSL, "SSL", &E::GetSSL, nullptr),
    Kind<TSSLGXPerpare, TSSLGXAssgin>(ImportKind::SSLGX, "SSLGX", &E::GetSSLGX, nullptr),
};

// Position i must hold the kind of value i, for example RCJHZ at 9. Missing last entries fail too:
// they are zero-filled and read as JBXX, whose value 0 differs from their position.
constexpr bool KindsInOrder() {
    for (int i = 0; i < kImportKindCount; ++i)
        if (static_cast<int>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(KindsInOrder(), "ImportKindOf indexes the table by kind");

}  // namespace

std::span<const ImportKindDef> ImportKinds() { return kKinds; }

// The index is not range-checked, so kind must be one of the enumerators.
const ImportKindDef& ImportKindOf(ImportKind kind) { return kKinds[static_cast<size_t>(kind)]; }

}  // namespace tovk
