/*
 * Serves the tables of an imported project from a database file by copying them into data sets
 * that the caller supplies. Each Get method passes its table name and an optional handle to Fill,
 * which calls FillDataSet and turns any exception into a return code plus a stored message for
 * LastError. The caller's data set decides what is copied: its fields are matched to columns by
 * name, and columns it does not declare are left out. The object owns the database file and
 * deletes it when it is destroyed.
 */
#include "exchange_library/exterior.h"

#include <cstdio>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {

namespace {
// Names the current row in error messages by its first column. A value that is not an integer,
// NULL included, gives "?", so that std::get cannot throw and hide the error being reported.
std::string HandleText(const TDbQuery& q) {
    DbValue v = q.Value(0);
    return std::holds_alternative<int32_t>(v) ? FormatInt(std::get<int32_t>(v)) : std::string("?");
}
}  // namespace

// The database is opened from path_ because the parameter has already been moved from, so path_
// must stay declared before db_ in the class. If opening throws, the destructor does not run and
// the file stays on disk.
TXMLExterior::TXMLExterior(std::string path, const TLibraryLog& log)
    : TInterfacedObject(IID_I_Exterior), path_(std::move(path)), db_(std::make_unique<TDataBaseFile>(path_, TDataBaseFile::Mode::OpenExisting, log)) {}

TXMLExterior::~TXMLExterior() {
    db_.reset();  // the connection closes before the file goes
    // Windows generally refuses to remove a file that is still open, hence the reset first. The
    // result is ignored, as a destructor has no caller to report it to.
    std::remove(path_.c_str());
}

// The data set must already be open. Its existing rows are not cleared here, and an error partway
// through a table leaves the rows already posted in place.
void TXMLExterior::FillDataSet(IDataSet* dataSet, std::string_view table, std::optional<int32_t> pHandle) {
    if (!dataSet || !dataSet->IsActive()) throw std::runtime_error("读取导入的数据时数据集没有打开");
    std::unique_ptr<TDbQuery> q = db_->OpenQuery(table, pHandle);
    // The column of each field, or -1 for RECID (the data set's own record number).
    std::vector<int> columns;
    std::string missing;
    for (int32_t i = 0; i < dataSet->FieldCount(); ++i) {
        const char* name = dataSet->FieldName(i);
        int column = -1;
        if (!SameAsciiNoCase(name, "RECID")) {
            column = q->FindColumn(name);
            if (column < 0 && missing.empty()) missing = name;
        }
        // RECID gets an entry too, so that an index into columns is also the field index.
        columns.push_back(column);
    }
    for (; !q->Eof(); q->Next()) {
        if (!dataSet->Append()) throw std::runtime_error("读取导入的数据时数据集没有打开");
        for (int32_t i = 0; i < dataSet->FieldCount(); ++i) {
            const char* name = dataSet->FieldName(i);
            if (SameAsciiNoCase(name, "RECID")) continue;
            int column = columns[static_cast<size_t>(i)];
            // A field without a column fails only when there is a row to fill; an empty table
            // passes.
            if (column < 0) {
                dataSet->Cancel();
                throw std::runtime_error("导入的数据表“" + std::string(table) + "”中没有字段“" + name + "”");
            }
            DbValue v = q->Value(column);
            bool ok = std::visit(
                [&](const auto& x) -> bool {
                    using T = std::decay_t<decltype(x)>;
                    // Each value goes to the setter of its own type. The last branch takes
                    // whatever is left and passes a pointer with a length, so a new alternative in
                    // DbValue needs its own branch unless it has data() and size().
                    if constexpr (std::is_same_v<T, std::monostate>) return dataSet->SetNull(i);
                    else if constexpr (std::is_same_v<T, int32_t>) return dataSet->SetInt(i, x);
                    else if constexpr (std::is_same_v<T, double>) return dataSet->SetFloat(i, x);
                    else if constexpr (std::is_same_v<T, bool>) return dataSet->SetBool(i, x);
                    else return dataSet->SetText(i, x.data(), static_cast<int32_t>(x.size()));
                },
                v);
            if (!ok) {
                // The record was appended but not posted, so it is cancelled before the error
                // leaves.
                dataSet->Cancel();
                throw std::runtime_error("导入的数据表“" + std::string(table) + "”第 " + HandleText(*q) +
                                         " 行的值不能放入字段“" + name + "”");
            }
        }
        if (!dataSet->Post())
            throw std::runtime_error("导入的数据表“" + std::string(table) + "”第 " + HandleText(*q) + " 行没有放入数据集");
    }
}

// No exception may leave a noexcept function, so every failure becomes kExteriorFailed. Clearing
// the message first keeps an earlier failure's text from outliving a later success.
int32_t TXMLExterior::Fill(std::string_view table, std::optional<int32_t> pHandle, IDataSet* dataSet) noexcept {
    lastError_.clear();
    try {
        FillDataSet(dataSet, table, pHandle);
        return kExteriorOk;
    } catch (const std::exception& e) {
        return Failed(e.what());
    } catch (...) {
        return Failed("读取导入的数据时发生未知错误");
    }
}

// Runs inside Fill's catch handlers, where a further exception would end the program.
int32_t TXMLExterior::Failed(const char* message) noexcept {
    KeepLastError(lastError_, message);
    return kExteriorFailed;
}

// The text belongs to the latest Get call, so read it before making another.
int32_t TXMLExterior::LastError(char* buf, int32_t size) { return CopyLastError(lastError_, buf, size); }

int32_t TXMLExterior::GetProject(IDataSet* ds) { return Fill("Project", std::nullopt, ds); }
// The handle is ignored and the table is queried without one, as for Project.
int32_t TXMLExterior::GetJBXX(int32_t, IDataSet* ds) { return Fill("JBXX", std::nullopt, ds); }
// From here on p is always passed as a present value: 0 means handle 0, not "no handle".
int32_t TXMLExterior::GetJZBF(int32_t p, IDataSet* ds) { return Fill("JZBF", p, ds); }
int32_t TXMLExterior::GetJZBF_DEHL(int32_t p, IDataSet* ds) { return Fill("JZBF_DEHL", p, ds); }
int32_t TXMLExterior::GetJZBF_DEQF(int32_t p, IDataSet* ds) { return Fill("JZBF_DEQF", p, ds); }
int32_t TXMLExterior::GetJDBF(int32_t p, IDataSet* ds) { return Fill("JDBF", p, ds); }
int32_t TXMLExterior::GetJDBF_DEHL(int32_t p, IDataSet* ds) { return Fill("JDBF_DEHL", p, ds); }
int32_t TXMLExterior::GetJDBF_DEQF(int32_t p, IDataSet* ds) { return Fill("JDBF_DEQF", p, ds); }
int32_t TXMLExterior::GetJSBF(int32_t p, IDataSet* ds) { return Fill("JSBF", p, ds); }
int32_t TXMLExterior::GetJSBF_DEHL(int32_t p, IDataSet* ds) { return Fill("JSBF_DEHL", p, ds); }
int32_t TXMLExterior::GetJSBF_DEQF(int32_t p, IDataSet* ds) { return Fill("JSBF_DEQF", p, ds); }
int32_t TXMLExterior::GetCSXM(int32_t p, IDataSet* ds) { return Fill("CSXM", p, ds); }
int32_t TXMLExterior::GetCSXM_DEHL(int32_t p, IDataSet* ds) { return Fill("CSXM_DEHL", p, ds); }
int32_t TXMLExterior::GetCSXM_DEQF(int32_t p, IDataSet* ds) { return Fill("CSXM_DEQF", p, ds); }
int32_t TXMLExterior::GetQTXM(int32_t p, IDataSet* ds) { return Fill("QTXM", p, ds); }
int32_t TXMLExterior::GetLXXM(int32_t p, IDataSet* ds) { return Fill("LXXM", p, ds); }
int32_t TXMLExterior::GetGCHZ(int32_t p, IDataSet* ds) { return Fill("GCHZ", p, ds); }
int32_t TXMLExterior::GetZYCL(int32_t p, IDataSet* ds) { return Fill("ZYCL", p, ds); }
int32_t TXMLExterior::GetCJHZ(int32_t p, IDataSet* ds) { return Fill("CJHZ", p, ds); }
int32_t TXMLExterior::GetJGCL(int32_t p, IDataSet* ds) { return Fill("JGCL", p, ds); }
int32_t TXMLExterior::GetJGJX(int32_t p, IDataSet* ds) { return Fill("JGJX", p, ds); }
int32_t TXMLExterior::GetPHB(int32_t p, IDataSet* ds) { return Fill("PHB", p, ds); }
int32_t TXMLExterior::GetPHB_CL(int32_t p, IDataSet* ds) { return Fill("PHB_CL", p, ds); }
int32_t TXMLExterior::GetJXTB(int32_t p, IDataSet* ds) { return Fill("JXTB", p, ds); }
int32_t TXMLExterior::GetJXTB_CL(int32_t p, IDataSet* ds) { return Fill("JXTB_CL", p, ds); }
int32_t TXMLExterior::GetFDJ(int32_t p, IDataSet* ds) { return Fill("FDJ", p, ds); }
int32_t TXMLExterior::GetSDJ(int32_t p, IDataSet* ds) { return Fill("SDJ", p, ds); }
int32_t TXMLExterior::GetDDJ(int32_t p, IDataSet* ds) { return Fill("DDJ", p, ds); }
int32_t TXMLExterior::GetSSL(int32_t p, IDataSet* ds) { return Fill("SSL", p, ds); }
int32_t TXMLExterior::GetSSLGX(int32_t p, IDataSet* ds) { return Fill("SSLGX", p, ds); }

}  // namespace tovk
