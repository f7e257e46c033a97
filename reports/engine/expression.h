#pragma once
// The expressions of report templates, in plain C++.
//
// A text object's text holds expressions in [ ]; "[[" and "]]" are a literal bracket.
// An expression is made of:
//   literals      12, 1.5, 'text' ('' inside is one quote), True, False
//   fields        Set.Field, Set."Field name" (names compared without ASCII case)
//   variables     @Name, @"Name"  (plain texts; an unknown variable reads as "")
//   page numbers  Page, TotalPages
//   operators     + - * /  = <> < > <= >=  and or not, parentheses
//   functions     IIF(c, a, b), IsNull(x), RoundTo(v, i), RMB(v)
//   aggregates    SUM(x), SUM(x, Band), COUNT(), COUNT(Band): over the rows that a
//                 data band prints (the template decides the band and the rows)
// "+" joins texts when either side is text. A null field reads as 0 or "" by its
// kind; IsNull is true for a null field and for both null markers. Nothing reaches
// files or processes. An expression that does not parse is refused when the
// template loads (ExpressionError with the position), and so is one nested deeper
// than kMaxExpressionNesting brackets, operators or calls, or whose syntax tree is
// deeper than kMaxExpressionDepth (a chain of 300 "+"), so that neither parsing nor
// evaluating can exhaust the stack.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

class ExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Brackets, unary operators and calls inside each other.
inline constexpr int kMaxExpressionNesting = 64;
// Levels of the syntax tree: a chain of n binary operators is n levels deep.
inline constexpr int kMaxExpressionDepth = 256;

struct ExprValue {
    enum class Kind { Number, Text, Bool };
    Kind kind = Kind::Text;
    double number = 0;
    std::string text;
    bool boolean = false;
    bool null = false;  // a null field

    static ExprValue Number(double v) { return {Kind::Number, v, {}, false, false}; }
    static ExprValue Text(std::string s) { return {Kind::Text, 0, std::move(s), false, false}; }
    static ExprValue Bool(bool b) { return {Kind::Bool, 0, {}, b, false}; }

    // The value as text: numbers in the general form, Booleans "True"/"False".
    std::string AsText() const;
    // True for a null field or a null marker.
    bool IsNullValue() const;
    // The value as a number: Booleans 1 and 0, an empty text 0; a text that is no
    // number raises ConvertError.
    double ToNumber() const;
};

// What expressions read while a report is laid out.
class ExprContext {
public:
    virtual ~ExprContext() = default;
    // The current row's value of a field; a null ExprValue when the set, the field or
    // the row does not exist.
    virtual ExprValue Field(std::string_view set, std::string_view field) const = 0;
    virtual std::string Variable(std::string_view name) const = 0;
    virtual int Page() const = 0;
    virtual int TotalPages() const = 0;
    // The user functions (RoundTo, RMB); false for an unknown name.
    virtual bool UserFunction(std::string_view name, const std::vector<std::string>& args,
                              std::string& result) const = 0;
    // The value of an aggregate (its slot, given when the template loaded); 0 where
    // nothing sums.
    virtual ExprValue Aggregate(int slot) const;
};

struct ExprNode;

// One SUM or COUNT of an expression. The template gives it its slot and its band;
// the layout sums Argument over the band's printed rows.
struct AggregateCall {
    bool count = false;
    std::string band;  // as written; empty: the template's default band
    int slot = -1;
    const ExprNode* argument = nullptr;  // SUM's expression, owned by the expression

    // SUM's expression for the current rows.
    ExprValue Argument(const ExprContext& ctx) const;
};

// One parsed expression.
class Expression {
public:
    Expression();
    ~Expression();
    Expression(Expression&&) noexcept;
    Expression& operator=(Expression&&) noexcept;

    // Parses text; raises ExpressionError naming what is wrong.
    static Expression Parse(std::string_view text);
    ExprValue Evaluate(const ExprContext& ctx) const;
    // The fields (set, field) the expression reads, for checks of a template.
    std::vector<std::pair<std::string, std::string>> Fields() const;
    // True when the expression is exactly one field (null-hiding looks at it).
    bool IsSingleField() const;
    bool UsesTotalPages() const;
    // The aggregates of the expression, in the order written.
    std::vector<AggregateCall*> Aggregates();

private:
    std::unique_ptr<ExprNode> root_;
};

// A text split into literal parts and expressions.
class TemplateText {
public:
    // Parses "[...]" parts; raises ExpressionError for a bad expression or an
    // unclosed bracket.
    static TemplateText Parse(std::string_view text);
    // A text printed as it stands, brackets and all.
    static TemplateText Literal(std::string text);
    // The text with every expression replaced by its value; when hideNull is set and
    // the text is one expression whose value is null, "".
    std::string Evaluate(const ExprContext& ctx, bool hideNull, int decimals) const;
    bool Empty() const { return parts_.empty(); }
    std::vector<std::pair<std::string, std::string>> Fields() const;
    bool UsesTotalPages() const;
    std::vector<AggregateCall*> Aggregates();

private:
    struct Part {
        std::string literal;
        std::shared_ptr<Expression> expr;  // null for a literal part
    };
    std::vector<Part> parts_;
};

// A number with a fixed count of decimals, '.' as separator, independent of the locale.
std::string FormatFixed(double v, int decimals);

}  // namespace tovk
