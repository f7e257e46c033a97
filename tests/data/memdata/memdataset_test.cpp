// The in-memory data set: definitions, conversions on set, reading back, cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/base/gbk.h"
#include "data/memdata/memdataset.h"

using namespace tovk;

namespace {

// One field of each type: S (String 10), I, F, B, M (Memo).
struct AllTypes {
    MemDataSet ds;
    AllTypes() {
        ds.AddField("S", DataFieldType::String, 10);
        ds.AddField("I", DataFieldType::Integer);
        ds.AddField("F", DataFieldType::Float);
        ds.AddField("B", DataFieldType::Boolean);
        ds.AddField("M", DataFieldType::Memo);
        ds.Open();
    }
    bool Text(int field, std::string_view t) {
        return ds.SetText(field, t.data(), static_cast<int32_t>(t.size()));
    }
};

enum F { S = 0, I = 1, Fl = 2, B = 3, M = 4 };

// The set crosses the exchange interfaces, where nothing may be thrown.
static_assert(noexcept(std::declval<MemDataSet&>().Append()) && noexcept(std::declval<MemDataSet&>().Post()) &&
              noexcept(std::declval<MemDataSet&>().SetText(0, nullptr, 0)) &&
              noexcept(std::declval<MemDataSet&>().SetFloat(0, 0.0)));

// The message of what f throws; "" when it throws nothing.
template <class Fn>
std::string ErrorOf(Fn f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(MemDataSet, RoundTripOfEveryType) {
    AllTypes t;
    t.ds.Append();
    EXPECT_TRUE(t.Text(S, "编码A"));
    EXPECT_TRUE(t.ds.SetInt(I, -2147483647 - 1));
    EXPECT_TRUE(t.ds.SetFloat(Fl, -2147483648.0));
    EXPECT_TRUE(t.ds.SetBool(B, true));
    EXPECT_TRUE(t.Text(M, std::string(5000, 'x') + "\r\n尾"));
    t.ds.Post();
    t.ds.Append();  // second record stays all NULL
    t.ds.Post();
    ASSERT_EQ(t.ds.RecordCount(), 2);
    EXPECT_EQ(t.ds.AsText(0, S), "编码A");
    EXPECT_EQ(t.ds.AsInt(0, I), INT32_MIN);
    EXPECT_EQ(t.ds.AsFloat(0, Fl), -2147483648.0);
    EXPECT_TRUE(t.ds.AsBool(0, B));
    EXPECT_EQ(t.ds.AsText(0, M), std::string(5000, 'x') + "\r\n尾");
    for (int f = S; f <= M; ++f) {
        EXPECT_TRUE(t.ds.IsNull(1, f));
        EXPECT_EQ(t.ds.AsText(1, f), "");
        EXPECT_EQ(t.ds.AsInt(1, f), 0);
        EXPECT_EQ(t.ds.AsFloat(1, f), 0.0);
        EXPECT_FALSE(t.ds.AsBool(1, f));
    }
}

TEST(MemDataSet, TextIntoEachType) {
    struct Case {
        const char* in;
        std::optional<int32_t> asInt;    // nullopt: refused
        std::optional<double> asFloat;
    };
    const Case cases[] = {
        {" 2.5 ", std::nullopt, 2.5},
        {"abc", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, 1000.0},
        {"inf", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"5.0", std::nullopt, 5.0},
        {"2147483648", std::nullopt, 2147483648.0},
        {" -42 ", -42, -42.0},
    };
    for (const Case& c : cases) {
        AllTypes t;
        t.ds.Append();
        EXPECT_EQ(t.Text(I, c.in), c.asInt.has_value()) << c.in;
        EXPECT_EQ(t.Text(Fl, c.in), c.asFloat.has_value()) << c.in;
        t.ds.Post();
        if (c.asInt) EXPECT_EQ(t.ds.AsInt(0, I), *c.asInt) << c.in;
        else EXPECT_TRUE(t.ds.IsNull(0, I)) << c.in;
        if (c.asFloat) EXPECT_EQ(t.ds.AsFloat(0, Fl), *c.asFloat) << c.in;
        else EXPECT_TRUE(t.ds.IsNull(0, Fl)) << c.in;
    }
}

TEST(MemDataSet, EmptyTextIsNullAndRefusalKeepsOldValue) {
    AllTypes t;
    t.ds.Append();
    EXPECT_TRUE(t.ds.SetInt(I, 7));
    EXPECT_FALSE(t.Text(I, "x7"));  // refused: the 7 stays
    EXPECT_TRUE(t.Text(S, "a"));
    EXPECT_TRUE(t.Text(S, ""));
    EXPECT_TRUE(t.Text(Fl, ""));
    t.ds.Post();
    EXPECT_EQ(t.ds.AsInt(0, I), 7);
    EXPECT_TRUE(t.ds.IsNull(0, S));
    EXPECT_TRUE(t.ds.IsNull(0, Fl));
}

TEST(MemDataSet, CrossTypeConversions) {
    AllTypes t;
    t.ds.Append();
    EXPECT_TRUE(t.ds.SetFloat(I, 2.5));   // half to even
    EXPECT_TRUE(t.ds.SetBool(Fl, true));  // -1
    EXPECT_TRUE(t.ds.SetBool(S, true));   // flag text
    EXPECT_TRUE(t.Text(B, "FALSE"));
    EXPECT_TRUE(t.ds.SetFloat(M, 1.5e20));
    t.ds.Post();
    t.ds.Append();
    EXPECT_TRUE(t.ds.SetFloat(I, 3.5));
    EXPECT_TRUE(t.ds.SetFloat(Fl, -0.0));
    EXPECT_TRUE(t.ds.SetBool(S, false));
    EXPECT_TRUE(t.Text(B, "-1"));
    EXPECT_TRUE(t.ds.SetFloat(M, 1.0 / 3));
    EXPECT_FALSE(t.ds.SetFloat(I, 2147483647.5));
    EXPECT_FALSE(t.ds.SetFloat(Fl, INFINITY));
    EXPECT_FALSE(t.ds.SetFloat(Fl, NAN));
    EXPECT_FALSE(t.Text(B, "yes"));
    t.ds.Post();
    EXPECT_EQ(t.ds.AsInt(0, I), 2);
    EXPECT_EQ(t.ds.AsFloat(0, Fl), -1.0);
    EXPECT_EQ(t.ds.AsText(0, S), "-1");
    EXPECT_FALSE(t.ds.AsBool(0, B));
    EXPECT_EQ(t.ds.AsText(0, M), "1.5E20");
    EXPECT_EQ(t.ds.AsInt(1, I), 4);
    EXPECT_EQ(t.ds.AsText(1, Fl), "0");
    EXPECT_EQ(t.ds.AsText(1, S), "0");
    EXPECT_TRUE(t.ds.AsBool(1, B));
    EXPECT_EQ(t.ds.AsText(1, M), "0.333333333333333");
    // Reading text that is not a number raises, with a message for the user (it can
    // end an import or an export).
    t.ds.Append();
    t.Text(S, "abc");
    t.ds.Post();
    EXPECT_EQ(ErrorOf([&] { t.ds.AsInt(2, S); }), "“abc”不是有效的整数");
    EXPECT_EQ(ErrorOf([&] { t.ds.AsFloat(2, S); }), "“abc”不是有效的数值");
    EXPECT_EQ(ErrorOf([&] { t.ds.AsBool(2, S); }), "“abc”不是有效的逻辑值");
    EXPECT_EQ(ErrorOf([&] { t.ds.AsText(3, S); }), "数据集的记录或字段序号超出范围");
}

TEST(MemDataSet, LongGbkTextIsCutOnCharacterBoundaryAndRecorded) {
    MemDataSet ds;
    ds.AddField("Code", DataFieldType::String, 5);
    ds.AddField("Name", DataFieldType::String, 2047);
    ds.Open();
    ds.Append();
    std::string name;
    for (int i = 0; i < 1500; ++i) name += "中";  // 3000 bytes of GBK
    EXPECT_TRUE(ds.SetText("Name", name));
    EXPECT_TRUE(ds.SetText("Code", "ab中c"));  // 5 bytes of GBK: fits
    ds.Post();
    ds.Append();
    EXPECT_TRUE(ds.SetText("Code", "abcd中"));  // 6 bytes: the 中 would be split
    ds.Post();
    std::string gbk = Utf8ToGbk(ds.AsText(0, 1));
    EXPECT_TRUE(gbk.size() == 2046 || gbk.size() == 2047);
    EXPECT_EQ(GbkCutLength(gbk, gbk.size()), gbk.size());  // no half character
    EXPECT_EQ(ds.AsText(0, 0), "ab中c");
    EXPECT_EQ(ds.AsText(1, 0), "abcd");
    const std::vector<MemDataSet::Cut> want = {{0, 1}, {1, 0}};
    EXPECT_EQ(ds.Cuts(), want);
}

// Texts holding bytes that are not whole characters (reserved code points) keep
// those bytes, whether they fit their field or are cut.
TEST(MemDataSet, RawBytesSurviveTheWidthCheckAndTheCut) {
    MemDataSet ds;
    ds.AddField("Code", DataFieldType::String, 5);
    ds.Open();
    const std::string raw = GbkToUtf8Lossless("AB\xCB");  // a value ending in a lead byte
    const std::string cut = GbkToUtf8Lossless("AB\xFF\xD6\xD0\xCE\xC4");  // 7 bytes: AB, FF, 中文
    ds.Append();
    EXPECT_TRUE(ds.SetText("Code", raw));
    ds.Post();
    ds.Append();
    EXPECT_TRUE(ds.SetText("Code", cut));
    ds.Post();
    EXPECT_EQ(Utf8ToGbkLossless(ds.AsText(0, 0)), "AB\xCB");
    EXPECT_EQ(Utf8ToGbkLossless(ds.AsText(1, 0)), "AB\xFF\xD6\xD0");
    const std::vector<MemDataSet::Cut> want = {{1, 0}};
    EXPECT_EQ(ds.Cuts(), want);
}

TEST(MemDataSet, StatesAndFieldLookup) {
    MemDataSet ds;
    ds.AddField("Handle", DataFieldType::Integer);
    ds.AddField("UID", DataFieldType::String, 38);
    EXPECT_EQ(ErrorOf([&] { ds.AddField("uid", DataFieldType::String, 10); }), "数据集的字段名“uid”为空或重复");
    EXPECT_THROW(ds.AddField("X", DataFieldType::String, 0), std::runtime_error);
    EXPECT_FALSE(ds.IsActive());
    EXPECT_FALSE(ds.Append());
    EXPECT_FALSE(ds.Insert(0));
    EXPECT_FALSE(ds.SetInt(0, 1));  // Append above started nothing
    ds.Open();
    EXPECT_THROW(ds.AddField("Late", DataFieldType::Integer), std::runtime_error);
    EXPECT_FALSE(ds.Post());
    EXPECT_FALSE(ds.SetInt(0, 1));  // no record being appended
    EXPECT_EQ(ds.FindField("HANDLE", 6), 0);
    EXPECT_EQ(ds.FindField("uId", 3), 1);
    EXPECT_EQ(ds.FindField("Remark", 6), -1);
    EXPECT_STREQ(ds.FieldName(1), "UID");
    EXPECT_STREQ(ds.FieldName(2), "");
    EXPECT_EQ(ds.FieldType(0), static_cast<int32_t>(DataFieldType::Integer));
    EXPECT_EQ(ds.FieldType(-1), 0);

    ds.Append();
    ds.SetInt(0, 1);
    ds.Append();  // posts the first
    ds.SetInt(0, 2);
    ds.SetText("UID", "{A}");
    ds.Cancel();
    ds.Append();
    ds.SetText("UID", "{b}");
    EXPECT_FALSE(ds.SetInt(5, 1));
    ds.Post();
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.AsInt(0, 0), 1);
    EXPECT_TRUE(ds.IsNull(1, 0));
    EXPECT_EQ(ds.Locate(1, "{b}"), 1);
    EXPECT_EQ(ds.Locate(1, "{B}"), -1);  // case-sensitive
    EXPECT_EQ(ds.Locate(1, ""), 0);      // NULL reads as ""
    ds.Close();
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_EQ(ds.FieldCount(), 2);
}

// Inserting before a row places the record there; the cuts of the records after it
// move with them; editing a posted record changes it on Post and not on Cancel.
TEST(MemDataSet, InsertBeforeAndEditPosted) {
    AllTypes t;
    for (const char* s : {"a", "c"}) {
        t.ds.Append();
        t.Text(S, s);
        t.ds.Post();
    }
    t.ds.Append();
    t.Text(S, "long text over ten bytes");  // cut, record 2
    t.ds.Post();
    t.ds.Insert(1);
    t.Text(S, "b");
    t.ds.Post();
    ASSERT_EQ(t.ds.RecordCount(), 4);
    EXPECT_EQ(t.ds.AsText(0, S), "a");
    EXPECT_EQ(t.ds.AsText(1, S), "b");
    EXPECT_EQ(t.ds.AsText(2, S), "c");
    ASSERT_EQ(t.ds.Cuts().size(), 1u);
    EXPECT_EQ(t.ds.Cuts()[0], (MemDataSet::Cut{3, S}));

    t.ds.Insert(4);  // at the end: appends
    t.ds.Post();
    EXPECT_EQ(t.ds.RecordCount(), 5);
    EXPECT_TRUE(t.ds.IsNull(4, S));
    EXPECT_THROW(t.ds.Insert(6), std::out_of_range);

    ASSERT_TRUE(t.ds.Edit(2));
    t.ds.SetInt(I, 7);
    t.ds.Post();
    EXPECT_EQ(t.ds.AsText(2, S), "c");
    EXPECT_EQ(t.ds.AsInt(2, I), 7);
    EXPECT_EQ(t.ds.RecordCount(), 5);
    ASSERT_TRUE(t.ds.Edit(2));
    t.ds.SetInt(I, 9);
    t.ds.Cancel();
    EXPECT_EQ(t.ds.AsInt(2, I), 7);
    EXPECT_FALSE(t.ds.Edit(5));
}
