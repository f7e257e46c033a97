#pragma once
// An imported-rows server for tests: canned rows per temporary table, handed out
// like the library's server (rows of the parent handle, in Handle order, columns by
// field name; a column the row lacks is NULL). Optionally fails at the n-th table
// call. Reference-counted like the library's objects; tests keep it on the stack and
// check that every reference was given back.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange_interfaces/exchange.h"

namespace tovk::testing {

struct Null {};
using FakeValue = std::variant<Null, std::string, double, int32_t, bool>;
using FakeColumns = std::vector<std::pair<std::string, FakeValue>>;

class FakeServer : public I_Exterior {
public:
    // Adds a row to a temporary table (JBXX, JZBF, JZBF_DEHL, ..., PHB_CL, ...) and
    // returns its Handle, counted from 1 over all tables as the library does.
    int32_t Add(const std::string& table, FakeColumns columns, int32_t pHandle = 0);

    // The n-th table call (1-based) fails with the reason "server failure"; 0: never.
    void FailAtCall(int n) { failAt_ = n; }
    // "JZBF 0", "JZBF_DEHL 12", ... in call order.
    const std::vector<std::string>& Calls() const { return calls_; }
    uint32_t References() const { return refs_; }

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override { return --refs_; }

    int32_t GetProject(IDataSet* ds) override { return Fill("Project", 0, ds); }
    int32_t GetJBXX(int32_t, IDataSet* ds) override { return Fill("JBXX", -1, ds); }
    int32_t GetJZBF(int32_t p, IDataSet* ds) override { return Fill("JZBF", p, ds); }
    int32_t GetJZBF_DEHL(int32_t p, IDataSet* ds) override { return Fill("JZBF_DEHL", p, ds); }
    int32_t GetJZBF_DEQF(int32_t p, IDataSet* ds) override { return Fill("JZBF_DEQF", p, ds); }
    int32_t GetJDBF(int32_t p, IDataSet* ds) override { return Fill("JDBF", p, ds); }
    int32_t GetJDBF_DEHL(int32_t p, IDataSet* ds) override { return Fill("JDBF_DEHL", p, ds); }
    int32_t GetJDBF_DEQF(int32_t p, IDataSet* ds) override { return Fill("JDBF_DEQF", p, ds); }
    int32_t GetJSBF(int32_t p, IDataSet* ds) override { return Fill("JSBF", p, ds); }
    int32_t GetJSBF_DEHL(int32_t p, IDataSet* ds) override { return Fill("JSBF_DEHL", p, ds); }
    int32_t GetJSBF_DEQF(int32_t p, IDataSet* ds) override { return Fill("JSBF_DEQF", p, ds); }
    int32_t GetCSXM(int32_t p, IDataSet* ds) override { return Fill("CSXM", p, ds); }
    int32_t GetCSXM_DEHL(int32_t p, IDataSet* ds) override { return Fill("CSXM_DEHL", p, ds); }
    int32_t GetCSXM_DEQF(int32_t p, IDataSet* ds) override { return Fill("CSXM_DEQF", p, ds); }
    int32_t GetQTXM(int32_t p, IDataSet* ds) override { return Fill("QTXM", p, ds); }
    int32_t GetLXXM(int32_t p, IDataSet* ds) override { return Fill("LXXM", p, ds); }
    int32_t GetGCHZ(int32_t p, IDataSet* ds) override { return Fill("GCHZ", p, ds); }
    int32_t GetZYCL(int32_t p, IDataSet* ds) override { return Fill("ZYCL", p, ds); }
    int32_t GetCJHZ(int32_t p, IDataSet* ds) override { return Fill("CJHZ", p, ds); }
    int32_t GetJGCL(int32_t p, IDataSet* ds) override { return Fill("JGCL", p, ds); }
    int32_t GetJGJX(int32_t p, IDataSet* ds) override { return Fill("JGJX", p, ds); }
    int32_t GetPHB(int32_t p, IDataSet* ds) override { return Fill("PHB", p, ds); }
    int32_t GetPHB_CL(int32_t p, IDataSet* ds) override { return Fill("PHB_CL", p, ds); }
    int32_t GetJXTB(int32_t p, IDataSet* ds) override { return Fill("JXTB", p, ds); }
    int32_t GetJXTB_CL(int32_t p, IDataSet* ds) override { return Fill("JXTB_CL", p, ds); }
    int32_t GetFDJ(int32_t p, IDataSet* ds) override { return Fill("FDJ", p, ds); }
    int32_t GetSDJ(int32_t p, IDataSet* ds) override { return Fill("SDJ", p, ds); }
    int32_t GetDDJ(int32_t p, IDataSet* ds) override { return Fill("DDJ", p, ds); }
    int32_t GetSSL(int32_t p, IDataSet* ds) override { return Fill("SSL", p, ds); }
    int32_t GetSSLGX(int32_t p, IDataSet* ds) override { return Fill("SSLGX", p, ds); }
    int32_t LastError(char* buf, int32_t size) override;

private:
    struct Row {
        int32_t handle;
        int32_t pHandle;
        FakeColumns columns;
    };
    // pHandle -1: every row of the table.
    int32_t Fill(const std::string& table, int32_t pHandle, IDataSet* ds);
    // False, with the reason kept, when the data set refuses the row.
    bool FillRow(const Row& row, IDataSet* ds);
    int32_t Failed(std::string reason);

    // Rows by table and parent handle, each list in Handle order.
    std::map<std::string, std::map<int32_t, std::vector<Row>>> tables_;
    std::vector<std::string> calls_;
    int32_t nextHandle_ = 0;
    int failAt_ = 0;
    std::string lastError_;
    uint32_t refs_ = 0;
};

}  // namespace tovk::testing
