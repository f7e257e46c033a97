// Template expressions and texts: evaluation over a small context, and the texts that
// must be refused when a template loads.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/base/guid_util.h"
#include "data/routines.h"
#include "reports/data/report_base.h"
#include "reports/engine/expression.h"

using namespace tovk;

namespace {

// Template expressions and texts are parsed and then evaluated against a small fixed context, and
// the resulting text is compared with what is expected. The context stands in for a report run: it
// supplies fields, variables, page numbers and user functions, and it offers two kinds of null so
// that both can be tested. Parsing and evaluation are separate steps with separate errors,
// ExpressionError for a text that does not parse and ConvertError for a value that cannot be
// converted.
class FakeContext : public ExprContext {
public:
    ExprValue Field(std::string_view set, std::string_view field) const override {
        if (set != "Dataset") return Null();
        if (field == "单价") return ExprValue::Number(300);
        // A number that holds the NullDouble marker while its null flag stays unset. IsNull still
        // answers True for it, and printed without null hiding it shows as -2147483648.
        if (field == "数量") return ExprValue::Number(NullDouble);
        if (field == "材料名称") return ExprValue::Text("水泥");
        if (field == "IsPSCLORSB") return ExprValue::Bool(true);
        // The other kind of null: the flag is set over a value of 0, so adding 1 gives 1 while
        // IsNull gives True.
        if (field == "空") {
            ExprValue v = ExprValue::Number(0);
            v.null = true;
            return v;
        }
        return Null();
    }
    std::string Variable(std::string_view name) const override {
        auto it = vars.find(std::string(name));
        // An unknown variable is empty text and no error, which is what the @missing case expects.
        return it == vars.end() ? std::string() : it->second;
    }
    int Page() const override { return 2; }
    int TotalPages() const override { return 5; }
    bool UserFunction(std::string_view name, const std::vector<std::string>& args, std::string& r) const override {
        return ReportUserFunction(name, args, r);
    }
    // The value of x looks like a sum on purpose: @x must give the text 1+1 and not 2. The second
    // name holds a blank, so an expression has to quote it.
    std::map<std::string, std::string> vars = {{"x", "1+1"}, {"名 称", "某水库"}};

private:
    static ExprValue Null() {
        ExprValue v = ExprValue::Text({});
        v.null = true;
        return v;
    }
};

TEST(ReportExpression, Evaluates) {
    // Each pair is an expression and its result as text. For example 1 + 2 * 3 gives 7 because the
    // product binds first, 'a' + 1 joins to a1, and a RoundTo with -2 keeps two decimals, so 300
    // becomes 300.00.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3 / 2", "4.5"},
        {"-Dataset.单价 - 1", "-301"},
        {"'a' + 1", "a1"},
        {"'it''s'", "it's"},
        {"IIF(1 > 2, 'x', 'y')", "y"},
        {"not (1 = 1) or (2 <> 3)", "True"},
        {"1 < 2 and 2 <= 2 and 3 >= 4", "False"},
        {"@x", "1+1"},
        {"@\"名 称\"", "某水库"},
        {"@missing", ""},
        {"Dataset.单价", "300"},
        {"Dataset.\"材料名称\"", "水泥"},
        {"Dataset.IsPSCLORSB", "True"},
        {"IsNull(Dataset.数量)", "True"},
        {"IsNull(Dataset.空)", "True"},
        {"IsNull(Dataset.单价)", "False"},
        {"Dataset.空 + 1", "1"},
        {"Other.x", ""},
        {"roundto(Dataset.单价, -2)", "300.00"},
        {"RMB(12.05)", MoneyToChineseUpper(12.05)},
        {"Page + '/' + TotalPages", "2/5"},
        {"true", "True"},
    };
    FakeContext ctx;
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Expression::Parse(text).Evaluate(ctx).AsText(), expected) << text;
}

TEST(ReportExpression, RefusesWhatDoesNotParse) {
    // These cover missing operands, an unknown function, a wrong argument count, a bare name,
    // unclosed quotes and brackets, and two values with no operator between them.
    for (const char* text : {"", "1 +", "Foo(1)", "IIF(1, 2)", "x", "'abc", "(1", "Dataset.", "1 2", "@", "Set.\"a"})
        EXPECT_THROW(Expression::Parse(text), ExpressionError) << text;
}

// A user function's text that is no number ends the evaluation with ConvertError.
TEST(ReportExpression, ConversionErrorPassesOn) {
    FakeContext ctx;
    EXPECT_THROW(Expression::Parse("RMB('abc')").Evaluate(ctx), ConvertError);
    EXPECT_THROW(Expression::Parse("RoundTo(1, 2.5)").Evaluate(ctx), ConvertError);
}

TEST(ReportTemplateText, LiteralsExpressionsAndNulls) {
    FakeContext ctx;
    // Doubled brackets stand for literal ones. Here [[价]] gives [价], then [1+1] gives 2, and the
    // last ]] gives a single ].
    EXPECT_EQ(TemplateText::Parse("[[价]] [1+1]]]").Evaluate(ctx, false, -1), "[价] 2]");
    EXPECT_EQ(TemplateText::Parse("第[Page]页 共[TotalPages]页").Evaluate(ctx, false, -1), "第2页 共5页");
    EXPECT_EQ(TemplateText::Parse("[Dataset.单价]").Evaluate(ctx, false, 2), "300.00");
    EXPECT_EQ(TemplateText::Parse("[Dataset.数量]").Evaluate(ctx, false, -1), "-2147483648");
    // With true as the second argument a null prints as nothing, even though two decimals are
    // asked for. A last argument of -1 asks for no fixed decimals.
    EXPECT_EQ(TemplateText::Parse("[Dataset.数量]").Evaluate(ctx, true, 2), "");
    EXPECT_EQ(TemplateText::Parse("[Dataset.空]").Evaluate(ctx, true, -1), "");
    // A bracket inside a quoted string does not end the expression.
    EXPECT_EQ(TemplateText::Parse("[IIF(1=1,']','x')]").Evaluate(ctx, false, -1), "]");
    // Printed as it stands: a literal text is never evaluated.
    EXPECT_EQ(TemplateText::Literal("'[Page]1+1@x").Evaluate(ctx, false, -1), "'[Page]1+1@x");
    EXPECT_THROW(TemplateText::Parse("[1+"), ExpressionError);
    EXPECT_THROW(TemplateText::Parse("a [b"), ExpressionError);
    EXPECT_TRUE(TemplateText::Parse("[TotalPages]").UsesTotalPages());
    EXPECT_EQ(TemplateText::Parse("[Dataset.a] [IIF(X.b, 1, 2)]").Fields(),
              (std::vector<std::pair<std::string, std::string>>{{"Dataset", "a"}, {"X", "b"}}));
}

TEST(ReportFormatFixed, LocaleFreeDecimals) {
    EXPECT_EQ(FormatFixed(1234.5, 2), "1234.50");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    // A tie goes to the even neighbour, so 2.5 gives 2 and not 3.
    EXPECT_EQ(FormatFixed(2.5, 0), "2");
}

}  // namespace
