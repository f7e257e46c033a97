#pragma once
// The expression language of the checks and the expression rule.
//
// An expression is text in which "[NAME]" stands for a variable published by the
// calculators. The text is upper-cased, the variables are replaced by their value
// texts, and the result is evaluated:
//   expression = term { ("+" | "-") term }
//   term       = factor { ("*" | "/") factor }          x / 0 gives 0
//   factor     = [ "+" | "-" ] primary [ "^" factor ] [ "{" comment "}" ]
//   primary    = "(" expression <any one character>
//              | number                                  longest valid prefix
//              | <anything else>                         0, character not consumed
//   number     = run of digits and ".", then "E" [sign] digits after a digit
// Blanks are skipped everywhere; a TAB, or the end of the text, ends it; evaluation
// stops at the first character that continues nothing. The sign of a factor applies
// to the factor with its power ("-2^2" is -4).
#include <string>

#include "checking/check_base.h"
#include "checking/check_intf.h"

namespace tovk {

class TExpressionParser {
public:
    // Variables are looked up in manager (g_CalculatorManager when null).
    explicit TExpressionParser(ICalculatorManager* manager = nullptr);

    // Substitutes and evaluates s. False when the arithmetic fails (a result that is
    // not a finite number) or the nesting is too deep; Value then keeps its previous
    // value.
    bool Parse(const std::string& s);

    // The last result; 0 when it is greater than 99999999999999.9.
    double Value() const;
    // The text after substitution.
    const std::string& Text() const { return text_; }
    // A copy of the first variable the substitutions found (empty Module when none).
    const TVariable& Variable() const { return variable_; }

    // Deepest nesting of groups, signs and powers that is evaluated.
    static constexpr int kMaxDepth = 200;

private:
    std::string Substitute(const std::string& s);
    char NextChar();
    double Expression();
    double Term();
    double Factor();
    double Number();
    void Enter();

    ICalculatorManager* manager_;
    std::string text_;
    double value_ = 0;
    TVariable variable_;
    size_t pos_ = 0;  // index of the next character of text_ to read
    char ch_ = '\t';
    int depth_ = 0;
};

// The expression rule ("Expression1" .. "Expression100"): compares the two sides of
// the item's Expression and, when they differ by more than 0.5, reports the first
// variable of the left side (else of the right side) and writes the right side into
// its row of the checked copy.
class TExpression : public TCheckBase {
public:
    using TCheckBase::TCheckBase;
    void Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) override;

    // Sets the field of v's row that v's name stands for to r: Total (or
    // EquipmentTotal for XX.SBHJ) of bill parts, Total of the summaries. Other
    // modules and names write nothing; false when nothing was written.
    static bool WriteBack(const TVariable& v, double r);
};

}  // namespace tovk
