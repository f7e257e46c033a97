#pragma once
// A data set that says it is open but fails in one way, for the callers that must
// survive it: it refuses to start a record (Append answers false), or its setters
// throw (a std::runtime_error, or an object of no exception type at all). Otherwise
// it passes every call to an open MemDataSet with the same fields.
#include <stdexcept>

#include "data/memdata/memdataset.h"

namespace tovk::testing {

class OddDataSet final : public IDataSet {
public:
    enum class Fault { RefuseAppend, ThrowError, ThrowOther };

    explicit OddDataSet(Fault fault) : fault_(fault) {}
    MemDataSet set;  // define the fields, then Open()

    bool IsActive() const override { return true; }
    int32_t FieldCount() const override { return set.FieldCount(); }
    const char* FieldName(int32_t i) const override { return set.FieldName(i); }
    int32_t FieldType(int32_t i) const override { return set.FieldType(i); }
    int32_t FindField(const char* name, int32_t n) const override { return set.FindField(name, n); }
    bool Append() override { return fault_ != Fault::RefuseAppend && set.Append(); }
    bool Post() override { return set.Post(); }
    void Cancel() override { set.Cancel(); }
    bool SetNull(int32_t i) override {
        Set();
        return set.SetNull(i);
    }
    bool SetInt(int32_t i, int32_t v) override {
        Set();
        return set.SetInt(i, v);
    }
    bool SetFloat(int32_t i, double v) override {
        Set();
        return set.SetFloat(i, v);
    }
    bool SetBool(int32_t i, bool v) override {
        Set();
        return set.SetBool(i, v);
    }
    bool SetText(int32_t i, const char* p, int32_t n) override {
        Set();
        return set.SetText(i, p, n);
    }

private:
    void Set() const {
        if (fault_ == Fault::ThrowError) throw std::runtime_error("odd data set");
        if (fault_ == Fault::ThrowOther) throw 42;
    }
    Fault fault_;
};

}  // namespace tovk::testing
