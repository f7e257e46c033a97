/*
 * Answers dotted names through child objects made on demand. A list class cuts the name at its
 * first dot, has the factory make a child for the hash of the head, and passes the rest on; the
 * child points back to its owner without holding a reference, so the owner must outlive it. The
 * averaging class uses that pointer to reach its owner's other children. Lookups find only classes
 * registered beforehand, so registration has to come first.
 */
#include "data/cgs.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {

// Worked example: for "A", or "a", h becomes 0x23456700 + 0x41 = 0x23456741, g is 0x20000000, and
// or-ing in g >> 24 = 0x20 gives 0x23456761.
uint32_t CgsNameHash(std::string_view utf8Name) {
    if (utf8Name.empty()) return 0;
    std::string gbk = Utf8ToGbk(utf8Name);
    uint32_t h = 0x12345670u;
    for (char ch : gbk) {
        // GBK bytes from 0x80 up would be negative in a signed char and change the sum.
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g != 0) h = h | (g >> 24) | g;
    }
    return h;
}

std::string_view CgsEntryName(std::string_view entry) { return entry.substr(0, entry.find('@')); }

bool CgsClassInfo::InheritsFrom(const CgsClassInfo& other) const {
    // Starts at the class itself, so a class inherits from itself. Classes are compared by
    // address, which works because each ClassInfo returns one static object.
    for (const CgsClassInfo* c = this; c; c = c->parent)
        if (c == &other) return true;
    return false;
}

// ---- TCGSClass

const CgsClassInfo& TCGSClass::ClassInfo() {
    static const CgsClassInfo info{"TCGSClass", nullptr, nullptr, nullptr};
    return info;
}

int32_t TCGSClass::QueryInterface(const Guid& iid, void** out) {
    if (iid == IID_IUnknown) {
        *out = static_cast<IRefCounted*>(this);
        AddRef();
        return S_OK_;
    }
    *out = nullptr;
    return E_NOINTERFACE_;
}

uint32_t TCGSClass::AddRef() { return ++refs_; }

uint32_t TCGSClass::Release() {
    // The count is copied first because refs_ is gone after the delete. A new object starts at 0,
    // so it needs an AddRef before its first Release.
    uint32_t r = --refs_;
    if (r == 0) delete this;
    return r;
}

std::vector<std::string> TCGSClass::GetNames() { return {}; }

// ---- TCGSClassEx

const CgsClassInfo& TCGSClassEx::ClassInfo() {
    static const CgsClassInfo info{"TCGSClassEx", &TCGSClass::ClassInfo(), nullptr, nullptr};
    return info;
}

int32_t TCGSClassEx::QueryInterface(const Guid& iid, void** out) {
    // IRefCounted is a base twice here, through TCGSClass and through ICGSClass, so the cast must
    // name one path. Both ids get the same pointer.
    if (iid == IID_IUnknown || iid == IID_ICGSClass) {
        *out = static_cast<ICGSClass*>(this);
        AddRef();
        return S_OK_;
    }
    *out = nullptr;
    return E_NOINTERFACE_;
}

CgsValue TCGSClassEx::GetValue(std::string_view name) { return GetValueByHash(CgsNameHash(name)); }

void TCGSClassEx::SetValue(std::string_view name, const CgsValue& value) {
    SetValueByHash(CgsNameHash(name), value);
}

// ---- TCGSListClass

const CgsClassInfo& TCGSListClass::ClassInfo() {
    static const CgsClassInfo info{"TCGSListClass", &TCGSClassEx::ClassInfo(), nullptr, nullptr};
    return info;
}

RefPtr<TCGSClass> TCGSListClass::FindChild(std::string_view name) {
    return TCGSFactory::Instance().Create(*this, CgsNameHash(name));
}

namespace {

// Passes the rest of a dotted name to a child: through its names when it has the
// interface, else through the hash of the rest.
CgsValue ChildValue(TCGSClass& child, std::string_view rest) {
    // A child with the names interface can split further dots itself; for any other child the rest
    // is hashed whole, dots included.
    if (auto* ex = dynamic_cast<TCGSClassEx*>(&child)) return ex->GetValue(rest);
    return child.GetValueByHash(CgsNameHash(rest));
}

std::vector<std::string> ChildNames(TCGSClass& child) {
    if (auto* ex = dynamic_cast<TCGSClassEx*>(&child)) return ex->GetAllNames();
    return child.GetNames();
}

}  // namespace

CgsValue TCGSListClass::GetValue(std::string_view name) {
    // For "a.b.c" the child is looked up as "a" and asked for "b.c"; a name without a dot is this
    // object's own value.
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return TCGSClassEx::GetValue(name);
    RefPtr<TCGSClass> child = FindChild(name.substr(0, dot));
    if (!child) return {};
    return ChildValue(*child, name.substr(dot + 1));
}

void TCGSListClass::SetValue(std::string_view name, const CgsValue& value) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return TCGSClassEx::SetValue(name, value);
    RefPtr<TCGSClass> child = FindChild(name.substr(0, dot));
    // A set on an unknown child is dropped silently, as a get on one gives an empty value.
    if (!child) return;
    std::string_view rest = name.substr(dot + 1);
    if (auto* ex = dynamic_cast<TCGSClassEx*>(child.get()))
        ex->SetValue(rest, value);
    else
        child->SetValueByHash(CgsNameHash(rest), value);
}

std::vector<std::string> TCGSListClass::GetAllNames() {
    std::vector<std::string> own = GetNames();
    // The loop below walks own while all grows, since appending to the list being walked would
    // invalidate the iteration. Child entries keep their "@" part: own entry "X@5" whose child
    // lists "P@2" adds "X.P@2".
    std::vector<std::string> all = own;
    for (const std::string& entry : own) {
        std::string_view name = CgsEntryName(entry);
        RefPtr<TCGSClass> child = FindChild(name);
        if (!child) continue;
        for (const std::string& c : ChildNames(*child)) all.push_back(std::string(name) + "." + c);
    }
    return all;
}

// ---- TCGSKeyWordClass

const CgsClassInfo& TCGSKeyWordClass::ClassInfo() {
    static const CgsClassInfo info{"TCGSKeyWordClass", &TCGSListClass::ClassInfo(), nullptr, nullptr, true};
    return info;
}

// ---- TCGSAvgClass

const CgsClassInfo& TCGSAvgClass::ClassInfo() {
    // Serves TCGSListClass, so through the factory's ancestor pass it also answers for owners of
    // derived list classes. The keyword hash is computed once, on the first call.
    static const CgsClassInfo info{"TCGSAvgClass",
                                   &TCGSKeyWordClass::ClassInfo(),
                                   []() -> TCGSClass* { return new TCGSAvgClass; },
                                   []() { return &TCGSListClass::ClassInfo(); },
                                   true,
                                   CgsNameHash(KeyWord())};
    return info;
}

// Makes a new child object for each name on every call; names that no registered class serves are
// left out. An owner that is not a list gives no children.
std::vector<RefPtr<TCGSClass>> TCGSAvgClass::Children() {
    std::vector<RefPtr<TCGSClass>> out;
    auto* list = dynamic_cast<TCGSListClass*>(Owner);
    if (!list) return out;
    for (const std::string& entry : list->GetNames()) {
        std::string_view name = CgsEntryName(entry);
        // The owner may list this keyword itself; averaging it would never end.
        if (CgsNameHash(name) == KeyWordHash()) continue;
        if (RefPtr<TCGSClass> child = list->FindChild(name)) out.push_back(std::move(child));
    }
    return out;
}

namespace {

// A value as a number; text must be a number; an empty value does not count.
std::optional<double> AsNumber(const CgsValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return ParseNumber(*s);
    return std::nullopt;
}

}  // namespace

// Only children that answer count in the divisor: 10, empty and 20.0 give 30 / 2 = 15.0. The check
// for a zero count also prevents a division by zero.
CgsValue TCGSAvgClass::GetValueByHash(uint32_t hash) {
    double sum = 0;
    int count = 0;
    for (RefPtr<TCGSClass>& child : Children()) {
        try {
            if (std::optional<double> v = AsNumber(child->GetValueByHash(hash))) {
                sum += *v;
                ++count;
            }
        } catch (const std::exception&) {
            // A child that fails is left out of the mean.
        }
    }
    if (count == 0) return int64_t{0};
    return sum / count;
}

// The child's own text after "@" is replaced by the tally: one child listing "P@1" and another
// "P@7" and "Q@2" give "P@2" and "Q@1". The linear search keeps names in the order first met.
std::vector<std::string> TCGSAvgClass::GetNames() {
    std::vector<std::pair<std::string, int64_t>> counts;
    for (RefPtr<TCGSClass>& child : Children()) {
        std::vector<std::string> names;
        try {
            names = child->GetNames();
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string& entry : names) {
            std::string_view name = CgsEntryName(entry);
            auto it = std::find_if(counts.begin(), counts.end(), [&](auto& p) { return p.first == name; });
            if (it == counts.end())
                counts.emplace_back(std::string(name), 1);
            else
                ++it->second;
        }
    }
    std::vector<std::string> out;
    out.reserve(counts.size());
    for (auto& [name, n] : counts) out.push_back(name + "@" + FormatInt(n));
    return out;
}

// ---- TCGSFactory

TCGSFactory& TCGSFactory::Instance() {
    static TCGSFactory factory;
    return factory;
}

// Keeps only the address, so the info must live as long as the factory. Registering it again
// changes nothing; the order matters, as Create takes the first match.
void TCGSFactory::Register(const CgsClassInfo& cls) {
    for (const CgsClassInfo* c : classes_)
        if (c == &cls) return;
    classes_.push_back(&cls);
}

RefPtr<TCGSClass> TCGSFactory::Create(TCGSClass& owner, uint32_t hash) const {
    const CgsClassInfo& ownerType = owner.ClassType();
    auto serves = [&](const CgsClassInfo& c, bool exact) {
        // Abstract classes have no create function and are passed over.
        if (!c.create || !c.ownerClass) return false;
        // A class without a keyword serves every hash.
        if (c.keyword && c.keyWordHash != hash) return false;
        const CgsClassInfo* served = c.ownerClass();
        return exact ? served == &ownerType : ownerType.InheritsFrom(*served);
    };
    // The exact pass runs over all classes first, so a class made for this very owner type wins
    // over one registered earlier for an ancestor.
    for (bool exact : {true, false}) {
        for (const CgsClassInfo* c : classes_) {
            if (!serves(*c, exact)) continue;
            RefPtr<TCGSClass> obj(c->create());
            obj->Owner = &owner;
            return obj;
        }
    }
    return {};
}

RefPtr<ICGSClass> TCGSFactory::CreateIntf(TCGSClass& owner, uint32_t hash) const {
    RefPtr<TCGSClass> obj = Create(owner, hash);
    // The cast of a null object is null too, so "no class serves" and "no interface" both end in
    // the empty result.
    if (auto* ex = dynamic_cast<TCGSClassEx*>(obj.get())) return RefPtr<ICGSClass>(static_cast<ICGSClass*>(ex));
    return {};
}

void RegisterCgsClasses() { TCGSFactory::Instance().Register(TCGSAvgClass::ClassInfo()); }

}  // namespace tovk
