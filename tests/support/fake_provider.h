#pragma once
// A fake host for the exchange library: a provider over rows held in memory, and the
// push object that hands it out. Like the program's provider it fills, by name, the
// fields the data set defines and skips the others.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange_interfaces/exchange.h"

namespace tovk::testing {

struct Null {
    friend bool operator==(const Null&, const Null&) = default;
};
using HostValue = std::variant<Null, int32_t, double, bool, std::string>;
using HostRow = std::vector<std::pair<std::string, HostValue>>;

class FakeHost final : public IDataProvider {
public:
    // Rows per table name ("JBXX", "JZBF", ...).
    std::map<std::string, std::vector<HostRow>> tables;
    // Tables whose operation fails with the reason "host failed: TABLE".
    std::vector<std::string> failing;
    // Tables whose operation answers kProviderNoDataSet, as when the data set refuses
    // a record.
    std::vector<std::string> refusing;
    // Every table operation called, in order.
    std::vector<std::string> calls;
    uint32_t refs = 0;

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }

    int32_t Reserved1(int32_t, IDataSet*) override { return 0; }
    int32_t Reserved2(int32_t, IDataSet*) override { return 0; }
    int32_t GetJBXX(int32_t, IDataSet* ds) override { return Fill("JBXX", ds); }
    int32_t GetJZBF(int32_t, IDataSet* ds) override { return Fill("JZBF", ds); }
    int32_t GetJZBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJZBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetJDBF(int32_t, IDataSet* ds) override { return Fill("JDBF", ds); }
    int32_t GetJDBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJDBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetJSBF(int32_t, IDataSet* ds) override { return Fill("JSBF", ds); }
    int32_t GetJSBF_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetJSBF_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetCSXM(int32_t, IDataSet* ds) override { return Fill("CSXM", ds); }
    int32_t GetCSXM_DEHL(int32_t, IDataSet*) override { return 0; }
    int32_t GetCSXM_DEQF(int32_t, IDataSet*) override { return 0; }
    int32_t GetQTXM(int32_t, IDataSet* ds) override { return Fill("QTXM", ds); }
    int32_t GetLXXM(int32_t, IDataSet* ds) override { return Fill("LXXM", ds); }
    int32_t GetGCHZ(int32_t, IDataSet* ds) override { return Fill("GCHZ", ds); }
    int32_t GetZYCL(int32_t, IDataSet* ds) override { return Fill("ZYCL", ds); }
    int32_t GetCJHZ(int32_t, IDataSet* ds) override { return Fill("CJHZ", ds); }
    int32_t GetJGCL(int32_t, IDataSet* ds) override { return Fill("JGCL", ds); }
    int32_t GetJGJX(int32_t, IDataSet* ds) override { return Fill("JGJX", ds); }
    int32_t GetPHB(int32_t, IDataSet* ds) override { return Fill("PHB", ds); }
    int32_t GetJXTB(int32_t, IDataSet* ds) override { return Fill("JXTB", ds); }
    int32_t GetFDJ(int32_t, IDataSet* ds) override { return Fill("FDJ", ds); }
    int32_t GetSDJ(int32_t, IDataSet* ds) override { return Fill("SDJ", ds); }
    int32_t GetDDJ(int32_t, IDataSet* ds) override { return Fill("DDJ", ds); }
    int32_t GetSSL(int32_t, IDataSet* ds) override { return Fill("SSL", ds); }
    int32_t GetSSLGX(int32_t, IDataSet* ds) override { return Fill("SSLGX", ds); }
    int32_t LastError(char* buf, int32_t size) override { return CopyLastError(lastError_, buf, size); }

private:
    int32_t Fill(const std::string& table, IDataSet* ds);
    std::string lastError_;
};

class FakeHostPush final : public IDataPush {
public:
    explicit FakeHostPush(IDataProvider* provider) : provider_(provider) {}
    // When set, GetProvider fails with this reason.
    std::string failure;
    int providersGiven = 0;
    uint32_t refs = 0;

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    int32_t GetProvider(IDataProvider** out) override;
    int32_t LastError(char* buf, int32_t size) override { return CopyLastError(lastError_, buf, size); }

private:
    IDataProvider* provider_;
    std::string lastError_;
};

}  // namespace tovk::testing
