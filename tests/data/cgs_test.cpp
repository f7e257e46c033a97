// Named value objects: the name hash, dotted names, the registry and "AVG".
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "data/cgs.h"
#include "tests/support/slot_of.h"

using namespace tovk;

namespace {

// A list whose own names are its children's keywords.
class TestList : public TCGSListClass {
public:
    // A class is identified by the address of this one static object, and the parent pointer links
    // it into the class tree. It has neither a creator nor a class it serves, so it describes the
    // list without making it a child of anything.
    static const CgsClassInfo& ClassInfo() {
        static const CgsClassInfo info{"TestList", &TCGSListClass::ClassInfo(), nullptr, nullptr};
        return info;
    }
    const CgsClassInfo& ClassType() const override { return ClassInfo(); }
    // Names arrive as hashes. An unknown one is answered with an empty value, not an exception.
    CgsValue GetValueByHash(uint32_t hash) override { return hash == CgsNameHash("own") ? CgsValue{int64_t{7}} : CgsValue{}; }
    void SetValueByHash(uint32_t, const CgsValue&) override {}
    std::vector<std::string> GetNames() override { return names; }
    std::vector<std::string> names;
};

// A list of another kind, derived from TestList.
class DerivedList final : public TestList {
public:
    static const CgsClassInfo& ClassInfo() {
        static const CgsClassInfo info{"DerivedList", &TestList::ClassInfo(), nullptr, nullptr};
        // The parent is TestList, so a class that serves an ancestor can still match this list,
        // while its own address allows an exact match.
        return info;
    }
    // Must be overridden here too, or the list would report itself as a plain TestList.
    const CgsClassInfo& ClassType() const override { return ClassInfo(); }
};

// Children of TestList, found by keyword; each answers "X" with a fixed value.
std::map<std::string, CgsValue>& ChildValues() {
    // The values live outside the children because the factory creates those objects itself. A
    // test can so prepare or inspect a value without holding the child.
    static std::map<std::string, CgsValue> v;
    return v;
}

template <const char* Key>
class Child final : public TCGSKeyWordClass {
public:
    static const CgsClassInfo& ClassInfo() {
        // Gives the creator, the list class served and the hash of the keyword. Each Key makes its
        // own instantiation and so its own class info, which lets one template act as three
        // classes.
        static const CgsClassInfo info{Key, &TCGSKeyWordClass::ClassInfo(), []() -> TCGSClass* { return new Child; },
                                       []() { return &TestList::ClassInfo(); }, true, CgsNameHash(Key)};
        return info;
    }
    const CgsClassInfo& ClassType() const override { return ClassInfo(); }
    CgsValue GetValueByHash(uint32_t hash) override {
        if (hash != CgsNameHash("X")) return {};
        // Indexing the map adds an empty entry for a missing key, so a child whose value was never
        // set raises just like one that was emptied.
        const CgsValue& v = ChildValues()[Key];
        if (std::holds_alternative<std::monostate>(v)) throw std::runtime_error("no value");
        return v;
    }
    void SetValueByHash(uint32_t hash, const CgsValue& v) override {
        if (hash == CgsNameHash("X")) ChildValues()[Key] = v;
    }
    // "X" is common to all children and the other name is unique to this one, so a merged listing
    // shows both cases.
    std::vector<std::string> GetNames() override { return {"X@1", std::string("Only") + Key + "@2"}; }
};

// Template arguments of pointer type need objects with static storage. A string literal could not
// be used directly.
constexpr char kA[] = "A", kB[] = "B", kC[] = "C";

// Serves the derived list only, without keyword: the exact class wins over "AVG".
class DerivedOnly final : public TCGSClassEx {
public:
    static const CgsClassInfo& ClassInfo() {
        static const CgsClassInfo info{"DerivedOnly", &TCGSClassEx::ClassInfo(), []() -> TCGSClass* { return new DerivedOnly; },
                                       []() { return &DerivedList::ClassInfo(); }};
        return info;
    }
    const CgsClassInfo& ClassType() const override { return ClassInfo(); }
    // Answers any name with the same text, so the result alone tells that this class was chosen.
    CgsValue GetValueByHash(uint32_t) override { return std::string("derived"); }
    void SetValueByHash(uint32_t, const CgsValue&) override {}
};

class Cgs : public ::testing::Test {
protected:
    // The factory is a single shared instance, so the classes are registered once for the suite
    // and not before each test.
    static void SetUpTestSuite() {
        RegisterCgsClasses();
        auto& f = TCGSFactory::Instance();
        f.Register(Child<kA>::ClassInfo());
        f.Register(Child<kB>::ClassInfo());
        f.Register(Child<kC>::ClassInfo());
        f.Register(DerivedOnly::ClassInfo());
    }
    // The value map outlives a test, so it is emptied to keep one test's values out of the next.
    void SetUp() override { ChildValues().clear(); }
};

}  // namespace

TEST(CgsHash, KnownValues) {
    // Upper and lower case give the same hash, which makes names case-insensitive in every lookup
    // by hash.
    EXPECT_EQ(CgsNameHash("AVG"), 1164404711u);
    EXPECT_EQ(CgsNameHash("avg"), 1164404711u);
    EXPECT_EQ(CgsNameHash(""), 0u);
    EXPECT_EQ(CgsNameHash("中"), 878084144u);  // D6 D0 taken as unsigned bytes
    EXPECT_EQ(TCGSAvgClass::ClassInfo().keyWordHash, 1164404711u);
}

TEST(CgsInterface, SlotOrderAndIdentity) {
    // COM callers reach a method by its position in the table, so a moved method would make them
    // call another one. The first three places are those of IUnknown.
    EXPECT_EQ(SlotOf(&ICGSClass::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&ICGSClass::AddRef), 1);
    EXPECT_EQ(SlotOf(&ICGSClass::Release), 2);
    EXPECT_EQ(SlotOf(&ICGSClass::GetValue), 3);
    EXPECT_EQ(SlotOf(&ICGSClass::SetValue), 4);
    EXPECT_EQ(SlotOf(&ICGSClass::Reserved), 5);
    EXPECT_EQ(SlotOf(&ICGSClass::GetAllNames), 6);
    EXPECT_EQ(IID_ICGSClass, MakeGuid(0xECAA9510, 0x2071, 0x4717, 0xB6, 0xB9, 0xE2, 0x96, 0x5C, 0xD1, 0x1C, 0xFC));
}

TEST_F(Cgs, AverageOverChildren) {
    RefPtr<TestList> list(new TestList);
    // No class is registered for "Unknown", so it must count neither in the sum nor in the
    // divisor.
    list->names = {"A@0", "B@0", "C@0", "Unknown@0"};
    ChildValues()["A"] = int64_t{1};
    ChildValues()["B"] = 2.0;
    ChildValues()["C"] = std::string("6");
    CgsValue v = list->GetValue("AVG.X");
    ASSERT_TRUE(std::holds_alternative<double>(v));
    // (1 + 2 + 6) / 3 = 3: the text "6" is taken as a number. Counting the unknown child would
    // give 9 / 4 = 2.25.
    EXPECT_DOUBLE_EQ(std::get<double>(v), 3.0);
    EXPECT_TRUE(std::holds_alternative<double>(list->GetValue("avg.x")));

    // A child that raises is skipped.
    ChildValues()["C"] = std::monostate{};
    // The divisor shrinks with the skipped child: (1 + 2) / 2 = 1.5, not 3 / 3.
    EXPECT_DOUBLE_EQ(std::get<double>(list->GetValue("AVG.X")), 1.5);

    // "name@count" over the children, each name once.
    std::vector<std::string> names = list->GetAllNames();
    // The list's own names come first, then those of each child behind its keyword and a dot, with
    // their counts unchanged. The unknown child adds nothing more.
    std::vector<std::string> expect = {"A@0", "B@0", "C@0", "Unknown@0", "A.X@1", "A.OnlyA@2", "B.X@1", "B.OnlyB@2",
                                       "C.X@1", "C.OnlyC@2"};
    EXPECT_EQ(names, expect);
    list->names.push_back("AVG@0");  // listing the keyword itself must not recurse
    RefPtr<ICGSClass> avg = TCGSFactory::Instance().CreateIntf(*list, CgsNameHash("AVG"));
    ASSERT_TRUE(avg);
    // Here the count is the number of children that offer the name: three know "X" and one knows
    // each other name. The children's own counts, such as the 2 of "OnlyA@2", are not carried
    // over.
    EXPECT_EQ(avg->GetAllNames(), (std::vector<std::string>{"X@3", "OnlyA@1", "OnlyB@1", "OnlyC@1"}));
    EXPECT_EQ(avg->Reserved(), 0);
}

TEST_F(Cgs, AverageWithoutChildrenIsIntegerZero) {
    RefPtr<TestList> list(new TestList);
    CgsValue v = list->GetValue("AVG.X");
    // With nothing to average there is no division, and the integer type sets this zero apart from
    // a computed average of 0.0.
    ASSERT_TRUE(std::holds_alternative<int64_t>(v));
    EXPECT_EQ(std::get<int64_t>(v), 0);
}

TEST_F(Cgs, DottedNamesAndFactoryOrder) {
    RefPtr<TestList> list(new TestList);
    EXPECT_EQ(std::get<int64_t>(list->GetValue("own")), 7);
    // Split at the first ".": "A" gets "X.Y", which it does not know.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(list->GetValue("A.X.Y")));
    // Writing follows the same path as reading: the part before the dot finds child B, and the
    // rest is passed on to it, both without regard to case.
    list->SetValue("b.x", 4.5);
    EXPECT_DOUBLE_EQ(std::get<double>(ChildValues()["B"]), 4.5);
    // A keyword without a class gives an empty value and does not throw.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(list->GetValue("Nobody.X")));

    // The derived list's exact class comes before "AVG", which serves an ancestor.
    RefPtr<DerivedList> derived(new DerivedList);
    EXPECT_EQ(std::get<std::string>(derived->GetValue("AVG.X")), "derived");
    // The new child belongs to its owner.
    RefPtr<TCGSClass> a = TCGSFactory::Instance().Create(*list, CgsNameHash("A"));
    ASSERT_TRUE(a);
    // Compared by address, as class infos stand for class identity.
    EXPECT_EQ(&a->ClassType(), &Child<kA>::ClassInfo());
    EXPECT_EQ(a->Owner, list.get());
}
