#include "exchange_library/union_data.h"

#include <stdexcept>

#include "data/base/guid_util.h"
#include "data/base/number.h"
#include "data/memdata/memdataset.h"
#include "exchange_library/union_host.h"
#include "exchange_library/union_convert.h"
#include "exchange_library/union_norms.h"
#include "exchange_library/union_walk.h"
#include "exchange_library/databasefile.h"
#include "exchange_library/librarylog.h"
#include "exchange_library/yqxml.h"

namespace tovk {

using import::Cell;
using import::Conv;
using import::HostKeys;
using import::TableLayout;

TXMLUnionData::TXMLUnionData(TDataBaseFile& database, std::string_view fileName, IDataProvider* provider,
                             bool hasBRate, const TLibraryLog& log)
    : db_(database), log_(log), provider_(provider), reader_(std::make_unique<TYQFileRW>()), hasBRate_(hasBRate) {
    reader_->Load(fileName);
    // A root named "Project" is an exchange file whatever it holds: an empty project
    // is written as <Project></Project>, and missing containers are never an error.
    // A well-formed XML file of another root that holds none of the exchange
    // containers is some other document. Imported, it would read as a file without
    // rows, and on the tendering side that empties the bill; it is refused instead.
    // (A blank name stands for an empty document on purpose and stays allowed.)
    static constexpr std::string_view kContainers[] = {
        "AttributeTable",    "BasicInforTable",          "ConstructionTable", "MeasureProjectTable",
        "OtherProjectTable", "SporadicWorkProjectTable", "CostTable",         "ResourceTable",
        "NormTable"};
    if (TrimBlanks(fileName).empty() || reader_->Root().Name() == "Project") return;
    for (std::string_view name : kContainers)
        if (reader_->FindRootChild(name)) return;
    throw std::runtime_error("“" + std::string(fileName) + "”不是交换文件：它的根元素“" +
                             std::string(reader_->Root().Name()) + "”中没有任何交换数据表");
}

TXMLUnionData::~TXMLUnionData() = default;

bool TXMLUnionData::Run(std::string* error) {
    std::string message;
    try {
        ImportJBXX(0, 0);
        ImportBills(0, 0);
        ImportLevelledTables(0, 0);
        ImportResources(0, 0);
        return true;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "未知错误";
    }
    log_.WriteLog("Union: " + message);
    if (error) *error = message;
    return false;
}

std::string TXMLUnionData::NewGuidText() {
    // Random bytes are fetched for many GUIDs at once: one system call per GUID
    // would cost more than writing the row.
    if (guidNext_ == guidPool_.size()) {
        guidPool_.resize(256);
        NewGuids(guidPool_.data(), guidPool_.size());
        guidNext_ = 0;
    }
    return GuidToString(guidPool_[guidNext_++]);
}

HostKeys TXMLUnionData::MatchHost(const import::HostMatch& match, int32_t parentHandle) {
    if (!match.op) return HostKeys();
    MemDataSet host;
    import::FetchHost(provider_.get(), match.op, *match.fields, parentHandle, host);
    return import::IndexHost(host, match.key);
}

std::string TXMLUnionData::UidFor(HostKeys& keys, std::string_view key) {
    const std::string* uid = keys.Take(key);
    return uid ? import::GuidOrNull(*uid).value_or("") : NewGuidText();
}

int32_t TXMLUnionData::WriteRow(const TableLayout& layout, int32_t pHandle, std::string uid,
                                std::vector<Cell>& row) {
    int32_t handle = db_.NextHandle();
    row.resize(layout.width());
    row[0] = handle;
    row[1] = pHandle;
    row[2] = uid.empty() ? Cell() : Cell(std::move(uid));
    db_.InsertRow(layout.table(), layout.fields(), row);
    return handle;
}

// ---------------------------------------------------------------------------------
// Basic information

namespace {

// The host's basic information as the exchange table holds it.
const std::vector<DataSetField> kJbxxHost = SchemaFields(schema::kJBXX, {.hostNames = true});

const TableLayout& JbxxLayout() {
    static const TableLayout layout(schema::kJBXX, Conv::Text);
    return layout;
}

constexpr std::string_view kProjectTotal = "YSST_GCHZ_HJ";

}  // namespace

void TXMLUnionData::ImportJBXX(int32_t parentHandle, int32_t pHandle) {
    MemDataSet host;
    import::FetchHost(provider_.get(), &IDataProvider::GetJBXX, kJbxxHost, parentHandle, host);
    HostKeys keys = import::IndexHost(host, "Variable");

    const TableLayout& layout = JbxxLayout();
    const size_t iVariable = layout.IndexOf("Variable");
    std::vector<Cell> row;

    // Rows of the basic-information table: direct children only.
    for (XmlElement e = reader_->FindRootChild("BasicInforTable").FirstChild(); e; e = e.NextSibling()) {
        layout.Fill(e, row);
        const std::string* uid = keys.Take(std::get<std::string>(row[iVariable]));
        if (uid) {
            WriteRow(layout, pHandle, import::GuidOrNull(*uid).value_or(""), row);
        } else {
            for (size_t i = 3; i < row.size(); ++i) row[i] = std::string();
            WriteRow(layout, pHandle, NewGuidText(), row);
        }
    }

    // The project total: identity and texts of the host's first YSST_GCHZ_HJ row, the
    // content from the cost summary's element of that variable.
    const int32_t hVariable = host.FieldIndex("Variable");
    int32_t totalRec = -1;
    for (int32_t r = 0; r < host.RecordCount(); ++r) {
        if (host.AsText(r, hVariable) == kProjectTotal) {
            totalRec = r;
            break;
        }
    }
    if (totalRec >= 0) {
        static const import::AttrPicker kCostPick({"Variable", "Total"});
        const char* v[2];
        XmlElement cost;
        for (XmlElement e = reader_->FindRootChild("CostTable").FirstChild(); e; e = e.NextSibling()) {
            kCostPick.Pick(e, v);
            if (v[0] && kProjectTotal == v[0]) {
                cost = e;
                break;
            }
        }
        if (cost) {
            std::string content;
            if (v[1] && ParseNumber(v[1])) content = v[1];
            row.assign(layout.width(), Cell());
            auto hostText = [&](const char* field) { return Cell(host.AsText(totalRec, host.FieldIndex(field))); };
            row[layout.IndexOf("OrdCode")] = hostText("OrdCode");
            row[layout.IndexOf("Name")] = hostText("Name");
            row[layout.IndexOf("Unit")] = hostText("Unit");
            row[layout.IndexOf("Content")] = std::move(content);
            row[layout.IndexOf("Remark")] = hostText("Remark");
            row[iVariable] = hostText("Variable");
            WriteRow(layout, pHandle,
                     import::GuidOrNull(host.AsText(totalRec, host.FieldIndex("UID"))).value_or(""), row);
        }
    }

    // The serial number of the producing software, always the last row.
    static const import::AttrPicker kSerialPick({"Guid", "SerialNumber"});
    const char* v[2] = {nullptr, nullptr};
    if (XmlElement first = reader_->FindRootChild("AttributeTable").FirstChild()) kSerialPick.Pick(first, v);
    std::string uid = v[0] ? import::GuidOrNull(v[0]).value_or("") : NewGuidText();
    row.assign(layout.width(), Cell(std::string()));
    row[layout.IndexOf("Name")] = std::string("预算软件锁号");
    row[layout.IndexOf("Content")] = std::string(v[1] ? v[1] : "");
    row[iVariable] = std::string("YSSoftCode");
    WriteRow(layout, pHandle, std::move(uid), row);
}

// ---------------------------------------------------------------------------------
// Levelled tables: other items, sporadic work, cost summary

namespace {

// The host's other items and cost summary as the exchange tables hold them.
const std::vector<DataSetField> kQtxmHost = SchemaFields(schema::kQTXM, {.hostNames = true});
const std::vector<DataSetField> kGchzHost = SchemaFields(schema::kGCHZ, {.hostNames = true});

// The levelled kinds read their numbers as numbers; the level is the importer's own.
TableLayout LevelledLayout(const schema::Table& table) {
    return TableLayout(table, Conv::Number, {import::Special(schema::kLevel.name)});
}

}  // namespace

namespace import {

// A levelled kind: its rows stand in one container, nested by level.
struct LevelledKind {
    TableLayout layout;
    const char* container;
    HostMatch host;
    // The level of a row that gives one; a row without a Level takes its depth.
    int32_t (*level)(std::string_view text);
};

}  // namespace import

void TXMLUnionData::ImportLevelledTables(int32_t parentHandle, int32_t pHandle) {
    static const import::LevelledKind kKinds[] = {
        {LevelledLayout(schema::kQTXM), "OtherProjectTable", {&IDataProvider::GetQTXM, &kQtxmHost, "Name"},
         import::IntOr0},
        {LevelledLayout(schema::kLXXM), "SporadicWorkProjectTable", {}, import::IntOrMinus1},
        {LevelledLayout(schema::kGCHZ), "CostTable", {&IDataProvider::GetGCHZ, &kGchzHost, "Name"}, import::IntOr0},
    };
    for (const import::LevelledKind& kind : kKinds) ImportLevelled(kind, parentHandle, pHandle);
}

void TXMLUnionData::ImportLevelled(const import::LevelledKind& kind, int32_t parentHandle, int32_t pHandle) {
    static const import::AttrPicker kLevelPick({"Level"});
    HostKeys keys = MatchHost(kind.host, parentHandle);
    const TableLayout& layout = kind.layout;
    const size_t iName = layout.IndexOf("Name");
    const size_t iLevel = layout.IndexOf(schema::kLevel.name);
    std::vector<Cell> row;
    import::WalkPreOrder(
        reader_->FindRootChild(kind.container), 0, [](XmlElement, int32_t depth) { return depth + 1; },
        [&](XmlElement e, int32_t depth) {
            layout.Fill(e, row);
            const char* level;
            kLevelPick.Pick(e, &level);
            row[iLevel] = level ? kind.level(level) : depth;
            WriteRow(layout, pHandle, UidFor(keys, std::get<std::string>(row[iName])), row);
        });
}

}  // namespace tovk
