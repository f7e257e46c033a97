#pragma once
// The exchange's tables and columns: the one place they are written down.
//
// Every table of the temporary exchange database "IOTemp.mdb", in the order it is
// created, with its columns in their order, their types and the widths of their
// Varchar columns. The database's statements, the library's importers and its export,
// the program's data provider and its import all read their columns from here; a
// list that takes other widths or fewer columns says so where it is made.
//
// Column spellings are part of the contract with the other side's data sets and must
// not be corrected: "Fomulas" beside "Formula", "Materialreserve" beside
// "LaborReserve", "Labour" beside "Labor", "iLevel".
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tovk::schema {

enum class ColumnType : uint8_t { Int, Double, Bit, Guid, Text, Varchar };

struct Column {
    const char* name;
    ColumnType type;
    int width = 0;  // Varchar only: the most GBK bytes it holds
    // The column's name in the program's data sets where it differs (the program's
    // rows carry a level as "Level"); nullptr where it is the same.
    const char* hostName = nullptr;

    constexpr const char* HostName() const { return hostName ? hostName : name; }
    constexpr bool IsText() const { return type == ColumnType::Varchar || type == ColumnType::Text; }
};

// ASCII letters of either case are the same.
constexpr bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// The identity columns that begin every table.
inline constexpr size_t kIdentityColumns = 3;

struct Table {
    const char* name;
    // Every column, starting with Handle, PHandle and UID.
    std::span<const Column> columns;

    // The columns after Handle, PHandle and UID.
    constexpr std::span<const Column> Data() const { return columns.subspan(kIdentityColumns); }
    // Index of a column among all columns (ASCII case-insensitive), -1 when absent.
    constexpr int IndexOf(std::string_view column) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (SameName(columns[i].name, column)) return static_cast<int>(i);
        return -1;
    }
    constexpr const Column* Find(std::string_view column) const {
        const int i = IndexOf(column);
        return i < 0 ? nullptr : &columns[static_cast<size_t>(i)];
    }
};

// The level of a row of the levelled tables (other items, sporadic work, cost
// summary), by which their rows nest.
inline constexpr Column kLevel{"iLevel", ColumnType::Int, 0, "Level"};

namespace detail {

inline constexpr ColumnType Int = ColumnType::Int, Dbl = ColumnType::Double, Bit = ColumnType::Bit,
                            Gid = ColumnType::Guid, Txt = ColumnType::Text, Vc = ColumnType::Varchar;

constexpr std::array<Column, kIdentityColumns> Rows() {
    return {Column{"Handle", Int}, Column{"PHandle", Int}, Column{"UID", Gid}};
}

// Handle, PHandle and UID followed by the given columns.
template <size_t N>
constexpr std::array<Column, kIdentityColumns + N> Rows(const Column (&data)[N]) {
    std::array<Column, kIdentityColumns + N> out{};
    const std::array<Column, kIdentityColumns> identity = Rows();
    for (size_t i = 0; i < kIdentityColumns; ++i) out[i] = identity[i];
    for (size_t i = 0; i < N; ++i) out[kIdentityColumns + i] = data[i];
    return out;
}

// A table's columns followed by more columns.
template <size_t M, size_t N>
constexpr std::array<Column, M + N> Then(const std::array<Column, M>& head, const Column (&more)[N]) {
    std::array<Column, M + N> out{};
    for (size_t i = 0; i < M; ++i) out[i] = head[i];
    for (size_t i = 0; i < N; ++i) out[M + i] = more[i];
    return out;
}

inline constexpr auto kProjectColumns = Rows();

inline constexpr auto kJBXXColumns = Rows({
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Content", Vc, 255}, {"Remark", Vc, 255},
    {"Variable", Vc, 30},
});

// The four bill parts: building works, electromechanical works, metal structures and
// measures.
inline constexpr auto kBillColumns = Rows({
    {"OrdCode", Vc, 30},      {"Code", Vc, 30},          {"Type", Vc, 20},        {"Name", Txt},
    {"Attr", Txt},            {"Unit", Vc, 20},          {"Ratio", Dbl},          {"Fomulas", Vc, 255},
    {"Quantity", Dbl},        {"Rate", Dbl},             {"Total", Dbl},          {"EquipmentRate", Dbl},
    {"EquipmentTotal", Dbl},  {"RateClass", Int},        {"Labor", Dbl},          {"Machine", Dbl},
    {"Material", Dbl},        {"Other", Dbl},            {"Measures", Dbl},       {"Overhead", Dbl},
    {"Fees", Dbl},            {"Profit", Dbl},           {"LaborReserve", Dbl},   {"Materialreserve", Dbl},
    {"Taxes", Dbl},           {"RatePrivilege", Dbl},    {"Remark", Vc, 255},     {"Variable", Vc, 100},
    {"Mainflag", Bit},        {"RateGroup", Vc, 255},    {"DEID", Int},           {"TechnicalTerm", Vc, 255},
});

// The norm resources of a bill part's norm rows (<part>_DEHL).
inline constexpr auto kNormResourceColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl}, {"Price", Dbl}, {"LimitedPrice", Dbl}, {"Remark", Vc, 255}, {"ResourceType", Vc, 255},
});

// The norm fees of a bill part's norm rows (<part>_DEQF).
inline constexpr auto kNormFeeColumns = Rows({
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Rate", Dbl}, {"Total", Dbl},
    {"Remark", Vc, 255}, {"Formula", Vc, 255}, {"FeeID", Int},
});

inline constexpr auto kQTXMColumns = Rows({
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Quantity", Vc, 255}, {"Price", Dbl},
    {"Total", Dbl}, {"Remark", Vc, 255}, {"Variable", Vc, 30}, kLevel,
});

inline constexpr auto kLXXMColumns = Rows({
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20}, {"Quantity", Vc, 255},
    {"Price", Dbl}, {"Total", Dbl}, {"Remark", Vc, 255}, {"Variable", Vc, 30}, kLevel,
});

inline constexpr auto kGCHZColumns = Rows({
    {"OrdCode", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Total", Dbl}, {"Remark", Vc, 255},
    {"Variable", Vc, 30}, kLevel,
});

inline constexpr auto kZYCLColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl}, {"Price", Dbl}, {"LimitedPrice", Dbl}, {"MaterialsBC", Dbl}, {"TC", Vc, 30},
    {"Remark", Vc, 255},
});

inline constexpr auto kCJHZColumns = Then(kZYCLColumns, {{"ResourceType", Int}, {"ResourceMark", Bit}});

inline constexpr auto kJGCLColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl}, {"SupplyPrice", Dbl}, {"YSPrice", Dbl}, {"SupplyCondition", Vc, 255}, {"TC", Vc, 30},
    {"Remark", Vc, 255},
});

inline constexpr auto kJGJXColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"Unit", Vc, 20},
    {"Quantity", Dbl}, {"Price", Dbl}, {"LimitedPrice", Dbl}, {"Remark", Vc, 255},
});

inline constexpr auto kPHBColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"ConcreteStrength", Vc, 30}, {"CementStrength", Vc, 30},
    {"Grading", Vc, 30}, {"WaterCementRatio", Vc, 30}, {"Cement", Dbl}, {"Sand", Dbl}, {"Pebble", Dbl},
    {"Water", Dbl}, {"Admixture", Dbl}, {"Additive", Dbl}, {"Price", Dbl}, {"ConcreteBC", Dbl},
    {"Remark", Vc, 255},
});

inline constexpr auto kPHB_CLColumns = Rows({
    {"Code", Vc, 30}, {"Unit", Vc, 30}, {"LimitedPrice", Dbl}, {"MaterialsBC", Dbl},
});

inline constexpr auto kJXTBColumns = Rows({
    {"OrdCode", Vc, 30}, {"Code", Vc, 30}, {"Name", Vc, 255}, {"Spe", Vc, 255}, {"FirstKindCost", Dbl},
    {"Labour", Dbl}, {"Gasoline", Dbl}, {"Diesel", Dbl}, {"Electricity", Dbl}, {"Wind", Dbl}, {"Water", Dbl},
    {"Coal", Dbl}, {"Firewood", Dbl}, {"SecondKindCost", Dbl}, {"Total", Dbl}, {"MachineBC", Dbl},
    {"Remark", Vc, 255},
});

inline constexpr auto kJXTB_CLColumns = Rows({{"Code", Vc, 30}, {"Unit", Vc, 30}, {"LimitedPrice", Dbl}});

// Wind (compressed-air), water and electricity prices.
inline constexpr auto kPriceColumns = Rows({
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Fomulas", Vc, 255}, {"Total", Dbl},
    {"Remark", Vc, 255},
});

inline constexpr auto kSSLColumns = Rows({
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Unit", Vc, 20}, {"Fomulas", Vc, 255}, {"Price", Dbl}, {"Ratio", Dbl},
    {"Total", Dbl}, {"Remark", Vc, 255},
});

inline constexpr auto kSSLGXColumns = Rows({
    {"Code", Vc, 30}, {"Name", Vc, 255}, {"Fomulas", Vc, 255}, {"Price", Dbl},
});

}  // namespace detail

// The 30 tables in the order they are created, Project (created, never filled) first.
inline constexpr Table kProject{"Project", detail::kProjectColumns};
inline constexpr Table kJBXX{"JBXX", detail::kJBXXColumns};
inline constexpr Table kJZBF{"JZBF", detail::kBillColumns};
inline constexpr Table kJZBF_DEHL{"JZBF_DEHL", detail::kNormResourceColumns};
inline constexpr Table kJZBF_DEQF{"JZBF_DEQF", detail::kNormFeeColumns};
inline constexpr Table kJDBF{"JDBF", detail::kBillColumns};
inline constexpr Table kJDBF_DEHL{"JDBF_DEHL", detail::kNormResourceColumns};
inline constexpr Table kJDBF_DEQF{"JDBF_DEQF", detail::kNormFeeColumns};
inline constexpr Table kJSBF{"JSBF", detail::kBillColumns};
inline constexpr Table kJSBF_DEHL{"JSBF_DEHL", detail::kNormResourceColumns};
inline constexpr Table kJSBF_DEQF{"JSBF_DEQF", detail::kNormFeeColumns};
inline constexpr Table kCSXM{"CSXM", detail::kBillColumns};
inline constexpr Table kCSXM_DEHL{"CSXM_DEHL", detail::kNormResourceColumns};
inline constexpr Table kCSXM_DEQF{"CSXM_DEQF", detail::kNormFeeColumns};
inline constexpr Table kQTXM{"QTXM", detail::kQTXMColumns};
inline constexpr Table kLXXM{"LXXM", detail::kLXXMColumns};
inline constexpr Table kGCHZ{"GCHZ", detail::kGCHZColumns};
inline constexpr Table kZYCL{"ZYCL", detail::kZYCLColumns};
inline constexpr Table kCJHZ{"CJHZ", detail::kCJHZColumns};
inline constexpr Table kJGCL{"JGCL", detail::kJGCLColumns};
inline constexpr Table kJGJX{"JGJX", detail::kJGJXColumns};
inline constexpr Table kPHB{"PHB", detail::kPHBColumns};
inline constexpr Table kPHB_CL{"PHB_CL", detail::kPHB_CLColumns};
inline constexpr Table kJXTB{"JXTB", detail::kJXTBColumns};
inline constexpr Table kJXTB_CL{"JXTB_CL", detail::kJXTB_CLColumns};
inline constexpr Table kFDJ{"FDJ", detail::kPriceColumns};
inline constexpr Table kSDJ{"SDJ", detail::kPriceColumns};
inline constexpr Table kDDJ{"DDJ", detail::kPriceColumns};
inline constexpr Table kSSL{"SSL", detail::kSSLColumns};
inline constexpr Table kSSLGX{"SSLGX", detail::kSSLGXColumns};

inline constexpr std::array<Table, 30> kTables = {
    kProject, kJBXX,      kJZBF,      kJZBF_DEHL, kJZBF_DEQF, kJDBF, kJDBF_DEHL, kJDBF_DEQF,
    kJSBF,    kJSBF_DEHL, kJSBF_DEQF, kCSXM,      kCSXM_DEHL, kCSXM_DEQF, kQTXM, kLXXM,
    kGCHZ,    kZYCL,      kCJHZ,      kJGCL,      kJGJX,      kPHB,  kPHB_CL,    kJXTB,
    kJXTB_CL, kFDJ,       kSDJ,       kDDJ,       kSSL,       kSSLGX,
};

// The table of that exact name in kTables, nullptr when there is none.
constexpr const Table* FindTable(std::string_view name) {
    for (const Table& t : kTables)
        if (name == t.name) return &t;
    return nullptr;
}

// The tables whose rows the program sends through its data provider, in the slot
// order of the provider's table operations (each named "Get" and the table's name).
inline constexpr std::array<const Table*, 19> kProviderTables = {
    &kJBXX, &kJZBF, &kJDBF, &kJSBF, &kCSXM, &kQTXM, &kLXXM, &kGCHZ, &kZYCL, &kCJHZ,
    &kJGCL, &kJGJX, &kPHB,  &kJXTB, &kFDJ,  &kSDJ,  &kDDJ,  &kSSL,  &kSSLGX,
};

}  // namespace tovk::schema
