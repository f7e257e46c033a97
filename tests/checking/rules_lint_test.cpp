// Lint of the shipped rule files, on the bytes the build staged into the program
// folder: encoding, keys, names, flags, expressions and the order of pass 1.
#include <gmock/gmock.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "checking/check_base.h"
#include "checking/check_config.h"
#include "checking/check_intf.h"
#include "checking/text_util.h"
#include "data/database.h"
#include "data/base/gbk.h"
#include "data/base/number.h"
#include "tests/support/project_builder.h"
#include "tests/support/temp_dir.h"

using namespace tovk;
using namespace tovk::testing;
namespace fs = std::filesystem;

namespace {

const char* const kFiles[] = {"Rule/招标", "Rule/投标", "RuleSpecial/招标", "RuleSpecial/投标"};

struct Element {
    std::string checkType, description, expression, name, mustRepear;
};

std::vector<Element> Elements(const std::string& utf8) {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8));
    std::vector<Element> out;
    for (pugi::xml_node n : doc.document_element().children()) {
        if (n.type() != pugi::node_element) continue;
        out.push_back({n.attribute("CheckType").value(), n.attribute("Description").value(),
                       n.attribute("Expression").value(), n.attribute("Name").value(),
                       n.attribute("MustRepear").value()});
    }
    return out;
}

bool IsExpressionKey(const std::string& key) { return UpperCaseAscii(key).find("EXPRESSION") != std::string::npos; }

// Rules that write what they computed into the checked copy, in the order in which
// their corrections feed each other: fee amounts into norm prices, norm prices into
// norm totals, norm totals into bill prices, bill prices into bill totals, bill
// totals into divisions, divisions into parent divisions.
const std::vector<std::string> kCascade = {
    "DEDJYH", "DESJ",    "DELR",    "DEGLF",   "DECSF",   "DEJAF",   "DESBF",     "DEJAFHJ",   "DESBFHJ",
    "QDJAF",  "QDSBF",   "QDJAFHJ", "QDSBFHJ", "FBJAFHJ", "FBSBFHJ", "FBFBJAFHJ", "FBFBSBFHJ",
};

bool WritesBack(const std::string& key) {
    if (IsExpressionKey(key)) return key != "Expression22";
    return std::find(kCascade.begin(), kCascade.end(), key) != kCascade.end();
}

// Strict reading of an expression side: every character must belong to the grammar
//   expr = term {("+"|"-") term}; term = factor {("*"|"/") factor};
//   factor = ["+"|"-"] primary ["^" factor]; primary = number | "[" name "]" | "(" expr ")"
// and the whole text must be used.
class StrictExpression {
public:
    StrictExpression(std::string_view text, const std::set<std::string>& variables)
        : text_(text), variables_(variables) {}

    // Empty when the text reads completely; else what went wrong.
    std::string Check() {
        Expr();
        Skip();
        if (error_.empty() && pos_ != text_.size()) error_ = "text left at " + std::to_string(pos_);
        if (error_.empty() && !sawOperand_) error_ = "empty side";
        return error_;
    }

private:
    void Skip() {
        while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
    }
    bool Take(char c) {
        Skip();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Expr() {
        Term();
        while (error_.empty() && (Take('+') || Take('-'))) Term();
    }
    void Term() {
        Factor();
        while (error_.empty() && (Take('*') || Take('/'))) Factor();
    }
    void Factor() {
        if (!Take('+')) Take('-');
        Primary();
        if (error_.empty() && Take('^')) Factor();
    }
    void Primary() {
        Skip();
        sawOperand_ = true;
        if (Take('(')) {
            Expr();
            if (error_.empty() && !Take(')')) error_ = "missing )";
            return;
        }
        if (Take('[')) {
            const size_t end = text_.find(']', pos_);
            if (end == std::string_view::npos) {
                error_ = "missing ]";
                return;
            }
            const std::string name(text_.substr(pos_, end - pos_));
            if (!variables_.count(name)) error_ = "unknown variable " + name;
            pos_ = end + 1;
            return;
        }
        size_t end = pos_;
        while (end < text_.size() && ((text_[end] >= '0' && text_[end] <= '9') || text_[end] == '.')) ++end;
        if (end == pos_ || !ParseNumber(text_.substr(pos_, end - pos_))) {
            error_ = "operand expected at " + std::to_string(pos_);
            return;
        }
        pos_ = end;
    }

    std::string_view text_;
    const std::set<std::string>& variables_;
    size_t pos_ = 0;
    bool sawOperand_ = false;
    std::string error_;
};

class ShippedRuleLint : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InitCheckManagers();
        // The names the calculators publish, from a project that has every row they read.
        TempDir dir;
        auto db = TYQDataBase::Create((dir / "v.dat").string());
        ProjectBuilder(*db).Clean();
        g_CalculatorManager->Calculate(nullptr, db.get(), {});
        for (const TVariableLine& line : g_CalculatorManager->GetVariables()) variables_.insert(line.Variable->Name);
    }

    static std::string Bytes(const char* folder) {
        return ReadBytes(fs::path(TOVK_DIST_DIR) / folder / "CheckConfig.XML");
    }

    static inline std::set<std::string> variables_;
};

TEST_F(ShippedRuleLint, PublishedVariablesAreKnown) {
    for (const char* name : {"JZBF.JAHJ~", "LSBF.SBHJ", "GCHZ.GCZZJ", "GCHZ.QTXMHJ", "GCHZ.LSBFHJ", "QTXM.HJ",
                             "QTXM.BXFSL", "LXGZ.JX~"})
        EXPECT_TRUE(variables_.count(name)) << name;
}

TEST_F(ShippedRuleLint, EveryFile) {
    std::set<std::string> registered;
    for (const auto& p : CheckFactory().Pairs()) registered.insert(p.Name);
    std::map<std::string, std::string> bidExpressions;  // RuleSpecial/投标 + Rule/投标
    for (const char* folder : kFiles) {
        SCOPED_TRACE(folder);
        const std::string bytes = Bytes(folder);
        const std::string utf8 = GbkToUtf8(bytes);
        EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << "not GBK";
        EXPECT_EQ(Utf8ToGbk(utf8), bytes);
        EXPECT_EQ(utf8.rfind("<?xml version=\"1.0\" encoding=\"gb2312\"?>", 0), 0u);

        const std::vector<Element> elements = Elements(utf8);
        ASSERT_FALSE(elements.empty());
        auto reader = TCheckRW::LoadCheckConfig((fs::path(TOVK_DIST_DIR) / folder / "CheckConfig.XML").string());
        ASSERT_NE(reader, nullptr);
        ASSERT_EQ(reader->Count(), static_cast<int>(elements.size())) << "a key is repeated";

        std::set<std::string> keys, names;
        int lastCascade = -1;
        for (size_t i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            SCOPED_TRACE(e.checkType);
            EXPECT_EQ(reader->Items(static_cast<int>(i))->CheckType, e.checkType);
            EXPECT_TRUE(registered.count(e.checkType)) << "not registered";
            EXPECT_NE(e.checkType, "Expression");
            EXPECT_TRUE(keys.insert(UpperCaseAscii(e.checkType)).second) << "repeated key";
            EXPECT_FALSE(e.name.empty());
            EXPECT_FALSE(e.description.empty());
            EXPECT_TRUE(names.insert(e.name).second) << "repeated name " << e.name;
            EXPECT_EQ(e.mustRepear, WritesBack(e.checkType) ? "1" : "0");
            EXPECT_EQ(reader->Items(static_cast<int>(i))->MustRepear, e.mustRepear == "1");

            if (IsExpressionKey(e.checkType) && e.checkType != "Expression22") {
                const size_t eq = e.expression.find('=');
                ASSERT_NE(eq, std::string::npos);
                EXPECT_EQ(e.expression.find('=', eq + 1), std::string::npos);
                EXPECT_EQ(StrictExpression(e.expression.substr(0, eq), variables_).Check(), "");
                EXPECT_EQ(StrictExpression(e.expression.substr(eq + 1), variables_).Check(), "");
                if (std::string(folder).ends_with("投标")) {
                    EXPECT_TRUE(bidExpressions.emplace(e.checkType, folder).second)
                        << "also in " << bidExpressions[e.checkType];
                }
            } else {
                EXPECT_EQ(e.expression, "");
                const auto at = std::find(kCascade.begin(), kCascade.end(), e.checkType);
                if (at != kCascade.end()) {
                    const int position = static_cast<int>(at - kCascade.begin());
                    EXPECT_GT(position, lastCascade) << "out of cascade order";
                    lastCascade = position;
                }
            }
        }
    }
}

// The names in brackets of an expression side, in order.
std::vector<std::string> NamesIn(std::string_view side) {
    std::vector<std::string> names;
    for (size_t open = side.find('['); open != std::string_view::npos; open = side.find('[', open + 1)) {
        const size_t close = side.find(']', open);
        if (close == std::string_view::npos) break;
        names.emplace_back(side.substr(open + 1, close - open - 1));
    }
    return names;
}

// The expressions run in one pass over variables computed before it, and each one
// corrects the row of the first variable of its left side. A right side that reads
// such a variable would compare against the value from before that correction and
// write a stale value over a row that was right; right sides read the recomputed
// sums (the "~" names) instead.
TEST_F(ShippedRuleLint, NoExpressionReadsAValueThatAnotherCorrects) {
    for (const char* folder : kFiles) {
        SCOPED_TRACE(folder);
        std::map<std::string, std::string> corrected;  // variable -> the item that corrects it
        std::vector<std::pair<std::string, std::string>> sides;  // item, right side
        for (const Element& e : Elements(GbkToUtf8(Bytes(folder)))) {
            if (!WritesBack(e.checkType) || !IsExpressionKey(e.checkType)) continue;
            const size_t eq = e.expression.find('=');
            ASSERT_NE(eq, std::string::npos) << e.checkType;
            const std::vector<std::string> left = NamesIn(std::string_view(e.expression).substr(0, eq));
            if (!left.empty()) corrected.emplace(left.front(), e.checkType);
            sides.emplace_back(e.checkType, e.expression.substr(eq + 1));
        }
        for (const auto& [item, right] : sides)
            for (const std::string& name : NamesIn(right))
                EXPECT_EQ(corrected.count(name), 0u) << item << " reads " << name << ", which " << corrected[name]
                                                     << " corrects in the same pass";
    }
}

TEST(StrictExpressionLint, CatchesWhatTheEvaluatorWouldSkip) {
    const std::set<std::string> vars = {"A.X", "B.Y"};
    EXPECT_EQ(StrictExpression("[A.X]+[B.Y]*2", vars).Check(), "");
    EXPECT_EQ(StrictExpression("-([A.X]-1.5)^2", vars).Check(), "");
    EXPECT_NE(StrictExpression("[A.X]+", vars).Check(), "");
    EXPECT_NE(StrictExpression("[A.X] [B.Y]", vars).Check(), "");
    EXPECT_NE(StrictExpression("[A.Z]", vars).Check(), "");
    EXPECT_NE(StrictExpression("([A.X]", vars).Check(), "");
    EXPECT_NE(StrictExpression("1.2.3", vars).Check(), "");
    EXPECT_NE(StrictExpression("", vars).Check(), "");
    EXPECT_NE(StrictExpression("[a.x]", vars).Check(), "");
}

}  // namespace
