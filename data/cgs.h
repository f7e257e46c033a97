#pragma once
// Named value objects: reference-counted objects that answer values by name.
//
// TCGSClass          base: value get/set by name hash, the owner class it serves,
//                    its own names ("name@value" entries).
// TCGSClassEx        adds the ICGSClass interface (names instead of hashes).
// TCGSListClass      dotted names: "child.rest" goes to the child for "child",
//                    which the registry creates on demand for the child name's hash.
// TCGSKeyWordClass   a child class found by its keyword.
// TCGSAvgClass       keyword "AVG": the mean of a value over the owner's children.
// TCGSFactory        the registry of classes, one instance; classes are registered
//                    by an explicit call at start-up (RegisterCgsClasses).
//
// A class reference is a CgsClassInfo: its name, its parent (the class-info chain
// that the factory walks to find a class serving an ancestor), how to make one, the
// owner class it serves and, for keyword classes, the keyword's hash.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange_interfaces/guid.h"
#include "exchange_interfaces/refcounted.h"

namespace tovk {

// A value: empty, integer, floating or text.
using CgsValue = std::variant<std::monostate, int64_t, double, std::string>;

// Hash of a name: ASCII letters of its GBK bytes upper-cased; h = 0x12345670; for
// each unsigned byte c, h = (h << 4) + c (32 bits); when g = h & 0xF0000000 is not
// zero, h = h | (g >> 24) | g. An empty name hashes to 0.
uint32_t CgsNameHash(std::string_view utf8Name);

class TCGSClass;

struct CgsClassInfo {
    const char* name;
    const CgsClassInfo* parent;
    TCGSClass* (*create)();             // null for abstract classes
    const CgsClassInfo* (*ownerClass)();  // the class of owner this class serves
    bool keyword = false;
    uint32_t keyWordHash = 0;

    bool InheritsFrom(const CgsClassInfo& other) const;
};

inline constexpr Guid IID_ICGSClass = MakeGuid(0xECAA9510, 0x2071, 0x4717, 0xB6, 0xB9, 0xE2, 0x96, 0x5C, 0xD1, 0x1C, 0xFC);

class ICGSClass : public IRefCounted {
public:
    virtual CgsValue GetValue(std::string_view name) = 0;
    virtual void SetValue(std::string_view name, const CgsValue& value) = 0;
    virtual int32_t Reserved() = 0;  // always 0
    virtual std::vector<std::string> GetAllNames() = 0;

protected:
    ~ICGSClass() = default;
};

class TCGSClass : public IRefCounted {
public:
    static const CgsClassInfo& ClassInfo();
    virtual const CgsClassInfo& ClassType() const = 0;

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    virtual CgsValue GetValueByHash(uint32_t hash) = 0;
    virtual void SetValueByHash(uint32_t hash, const CgsValue& value) = 0;
    // Entries "name@value"; empty here.
    virtual std::vector<std::string> GetNames();

    const CgsClassInfo* OwnerClass() const { return ClassType().ownerClass(); }

    TCGSClass* Owner = nullptr;  // not owned

protected:
    TCGSClass() = default;
    virtual ~TCGSClass() = default;

private:
    uint32_t refs_ = 0;
};

class TCGSClassEx : public TCGSClass, public ICGSClass {
public:
    static const CgsClassInfo& ClassInfo();

    int32_t QueryInterface(const Guid& iid, void** out) override;
    uint32_t AddRef() override { return TCGSClass::AddRef(); }
    uint32_t Release() override { return TCGSClass::Release(); }

    CgsValue GetValue(std::string_view name) override;
    void SetValue(std::string_view name, const CgsValue& value) override;
    int32_t Reserved() override { return 0; }
    std::vector<std::string> GetAllNames() override { return GetNames(); }
};

class TCGSListClass : public TCGSClassEx {
public:
    static const CgsClassInfo& ClassInfo();

    CgsValue GetValue(std::string_view name) override;
    void SetValue(std::string_view name, const CgsValue& value) override;
    std::vector<std::string> GetAllNames() override;

    // A new child object for the name, from the registry; null when no class serves.
    RefPtr<TCGSClass> FindChild(std::string_view name);
};

class TCGSKeyWordClass : public TCGSListClass {
public:
    static const CgsClassInfo& ClassInfo();
    uint32_t KeyWordHash() const { return ClassType().keyWordHash; }
};

class TCGSAvgClass final : public TCGSKeyWordClass {
public:
    static const CgsClassInfo& ClassInfo();
    const CgsClassInfo& ClassType() const override { return ClassInfo(); }
    static const char* KeyWord() { return "AVG"; }

    // The mean over the owner's children that answered (a double), skipping those
    // that fail or have no value; the integer 0 when none answered.
    CgsValue GetValueByHash(uint32_t hash) override;
    // Averages cannot be set.
    void SetValueByHash(uint32_t, const CgsValue&) override {}
    // Every name of the owner's children once, "name@count of children knowing it".
    std::vector<std::string> GetNames() override;

private:
    std::vector<RefPtr<TCGSClass>> Children();
};

class TCGSFactory {
public:
    static TCGSFactory& Instance();

    void Register(const CgsClassInfo& cls);
    // A new object of the first class serving the owner's exact class (keyword
    // classes also by hash), failing that of the first serving an ancestor; its
    // Owner is owner. Null when none serves.
    RefPtr<TCGSClass> Create(TCGSClass& owner, uint32_t hash) const;
    // The same object's ICGSClass interface; null (the object freed) when the class
    // has none.
    RefPtr<ICGSClass> CreateIntf(TCGSClass& owner, uint32_t hash) const;

private:
    std::vector<const CgsClassInfo*> classes_;
};

// Registers the program's own classes ("AVG"); called once at start-up.
void RegisterCgsClasses();

// The part of a "name@value" entry before the first "@".
std::string_view CgsEntryName(std::string_view entry);

}  // namespace tovk
