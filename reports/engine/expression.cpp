/*
 * Parses the expressions of report templates into syntax trees and evaluates them against an
 * ExprContext. TemplateText::Parse splits a text into literal and bracketed parts and hands each
 * bracketed part to Expression::Parse, where a recursive-descent parser builds the ExprNode tree.
 * Eval later walks that tree, asking the context for fields, variables, page numbers and user
 * functions. Aggregates are not computed here: the caller fetches them through Aggregates(), gives
 * each a slot, and Eval passes that slot to the context. Slots must therefore be assigned before
 * an expression with aggregates is evaluated. Syntax errors surface while parsing, whereas a text
 * that is no number raises its error only in evaluation.
 */
#include "reports/engine/expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "data/base/gbk.h"
#include "data/base/guid_util.h"
#include "data/base/number.h"

namespace tovk {

namespace {

// Bytes from 0x80 up count as letters, so names in UTF-8 such as Chinese field names need no
// quotes and are read without decoding them.
bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

}  // namespace

std::string ExprValue::AsText() const {
    switch (kind) {
        case Kind::Number: return FormatNumber(number);
        case Kind::Bool: return boolean ? "True" : "False";
        case Kind::Text: break;
    }
    return text;
}

// A number equal to NullDouble counts as null even without the flag. An empty text or a plain 0
// does not, unless the flag is set.
bool ExprValue::IsNullValue() const { return null || (kind == Kind::Number && number == NullDouble); }

// Rounds the exact binary value, so 2.675 with 2 decimals gives "2.67", as the stored double lies
// just below. The decimals are clamped to 0 to 15, and infinities and NaN go to the general form.
std::string FormatFixed(double v, int decimals) {
    if (!std::isfinite(v)) return FormatNumber(v);
    if (decimals < 0) decimals = 0;
    if (decimals > 15) decimals = 15;
    // Large enough for any finite double: 309 integer digits, a sign, a point and 15 decimals come
    // to 326, so the conversion cannot run out of room and its error code need not be checked.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    // "-0.00" reads as "0.00".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// ---- syntax tree ----

struct ExprNode {
    enum class Op {
        Literal, Field, Variable, Page, TotalPages, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or,
        Call, Aggregate
    };
    Op op = Op::Literal;
    ExprValue value;        // Literal
    std::string a, b;       // Field: set, field; Variable / Call: name
    // Operands in written order. SUM's argument is held here too, so walks over the tree reach the
    // fields inside it.
    std::vector<std::unique_ptr<ExprNode>> args;
    // Held by pointer so that its address stays the same when the tree changes owner; Aggregates()
    // hands that address out.
    std::unique_ptr<AggregateCall> aggregate;  // Aggregate
    int depth = 1;          // levels of the tree below and with this node
};

// The default for contexts that keep no sums, so that they need not override it.
ExprValue ExprContext::Aggregate(int) const { return ExprValue::Number(0); }

namespace {

using Node = std::unique_ptr<ExprNode>;

Node MakeNode(ExprNode::Op op) {
    auto n = std::make_unique<ExprNode>();
    n->op = op;
    return n;
}

// Tears a tree down without recursion, so that a tree being refused for its depth is
// freed however deep it got.
void FreeTree(Node root) {
    std::vector<Node> pending;
    pending.push_back(std::move(root));
    while (!pending.empty()) {
        Node n = std::move(pending.back());
        pending.pop_back();
        if (!n) continue;
        // The children are moved out before n is destroyed at the end of the pass, so each
        // destructor finds only empty pointers and does not recurse.
        for (Node& a : n->args) pending.push_back(std::move(a));
    }
}

// Recursive descent with one method for each precedence level, from loosest to tightest: Or, And,
// Not, Compare, Sum, Product, Unary, Primary. Each calls the next level for its operands, so 1 + 2
// * 3 becomes Add(1, Mul(2, 3)). The parser only views the text, while the nodes hold their own
// copies of names and strings.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    Node ParseAll() {
        Node n = Or();
        Skip();
        // The grammar stops at the first token it cannot use, so leftovers must be refused here.
        // In 1 = 2 = 3 the second "=" is such a leftover, because Compare takes a single
        // comparison.
        if (p_ < s_.size()) Fail("多余的内容");
        return n;
    }
    bool InAggregate() const { return inAggregate_; }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        // A long expression is quoted by its beginning, cut at a character boundary.
        constexpr size_t kQuoted = 60;
        std::string quoted(s_.substr(0, kQuoted));
        // One ASCII letter followed by three-byte characters puts the cut at byte 60 inside a
        // character that starts at byte 58. The loop drops two bytes and leaves 58, the letter and
        // 19 whole characters.
        if (s_.size() > kQuoted) {
            while (!quoted.empty() && (static_cast<unsigned char>(s_[quoted.size()]) & 0xC0) == 0x80) quoted.pop_back();
            quoted += "…";
        }
        throw ExpressionError("表达式“" + quoted + "”第" + std::to_string(p_ + 1) + "个字符处" + what);
    }
    void Skip() {
        while (p_ < s_.size() && static_cast<unsigned char>(s_[p_]) <= ' ') ++p_;
    }
    // Skips blanks even when the token does not match, but never consumes the token itself.
    bool Peek(std::string_view tok) {
        Skip();
        return s_.substr(p_, tok.size()) == tok;
    }
    bool Eat(std::string_view tok) {
        if (!Peek(tok)) return false;
        p_ += tok.size();
        return true;
    }
    // A keyword: the word, not followed by an identifier character.
    bool EatWord(std::string_view word) {
        Skip();
        if (p_ + word.size() > s_.size() || !SameAsciiNoCase(s_.substr(p_, word.size()), word)) return false;
        // Keeps "or" from matching the start of a name such as "order". A bracket may follow
        // directly, as in not(x).
        if (p_ + word.size() < s_.size() && IdentChar(static_cast<unsigned char>(s_[p_ + word.size()]))) return false;
        p_ += word.size();
        return true;
    }
    // Reads a bare name or one in double quotes. A quoted name may hold blanks and punctuation, is
    // taken as it stands, and has no escape for a quote inside it.
    std::string Ident() {
        Skip();
        if (p_ < s_.size() && s_[p_] == '"') {
            const size_t end = s_.find('"', p_ + 1);
            if (end == std::string_view::npos) Fail("缺少右引号");
            std::string name(s_.substr(p_ + 1, end - p_ - 1));
            p_ = end + 1;
            return name;
        }
        if (p_ >= s_.size() || !IdentStart(static_cast<unsigned char>(s_[p_]))) Fail("应为名称");
        const size_t start = p_;
        while (p_ < s_.size() && IdentChar(static_cast<unsigned char>(s_[p_]))) ++p_;
        return std::string(s_.substr(start, p_ - start));
    }

    // A node over its arguments; refused when the tree gets deeper than the bound.
    Node Over(Node n) {
        // The operands already carry their own depth, so one step suffices and the tree is never
        // walked again. A literal has depth 1, so 255 chained "+" reach 256 and pass, and one more
        // is refused. Every node with operands must go through here, since the recursion in Eval
        // relies on this bound.
        for (const Node& a : n->args) n->depth = std::max(n->depth, a->depth + 1);
        if (n->depth > kMaxExpressionDepth) {
            FreeTree(std::move(n));
            Fail("运算超过" + std::to_string(kMaxExpressionDepth) + "层，表达式过长");
        }
        return n;
    }
    Node Binary(Node l, ExprNode::Op op, Node r) {
        Node n = MakeNode(op);
        n->args.push_back(std::move(l));
        n->args.push_back(std::move(r));
        return Over(std::move(n));
    }
    // Counts one level of brackets, unary operators or calls while it lives.
    class Nested {
    public:
        // Brackets add no node to the tree, so the depth bound cannot see them; this count is what
        // limits the parser's own recursion. When the constructor throws, the destructor does not
        // run and the count stays raised, which does no harm because the error ends the parse.
        explicit Nested(Parser& p) : p_(p) {
            if (++p_.nesting_ > kMaxExpressionNesting)
                p_.Fail("嵌套超过" + std::to_string(kMaxExpressionNesting) + "层");
        }
        ~Nested() { --p_.nesting_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        Parser& p_;
    };
    // The loop groups from the left: a or b or c becomes Or(Or(a, b), c).
    Node Or() {
        Node l = And();
        while (EatWord("or")) l = Binary(std::move(l), ExprNode::Op::Or, And());
        return l;
    }
    Node And() {
        Node l = Not();
        while (EatWord("and")) l = Binary(std::move(l), ExprNode::Op::And, Not());
        return l;
    }
    // Binds looser than a comparison, so not a = b means not (a = b).
    Node Not() {
        if (EatWord("not")) {
            Nested level(*this);
            Node n = MakeNode(ExprNode::Op::Not);
            n->args.push_back(Not());
            return Over(std::move(n));
        }
        return Compare();
    }
    Node Compare() {
        Node l = Sum();
        // The two-character operators must come first. Otherwise "<=" would be taken as "<", and
        // the "=" left over would fail as an operand.
        static const std::pair<const char*, ExprNode::Op> kOps[] = {
            {"<>", ExprNode::Op::Ne}, {"<=", ExprNode::Op::Le}, {">=", ExprNode::Op::Ge},
            {"=", ExprNode::Op::Eq},  {"<", ExprNode::Op::Lt},  {">", ExprNode::Op::Gt}};
        for (const auto& [tok, op] : kOps)
            if (Eat(tok)) return Binary(std::move(l), op, Sum());
        return l;
    }
    // Groups from the left, so 10 - 3 - 2 is (10 - 3) - 2 = 5.
    Node Sum() {
        Node l = Product();
        for (;;) {
            if (Eat("+"))
                l = Binary(std::move(l), ExprNode::Op::Add, Product());
            else if (Eat("-"))
                l = Binary(std::move(l), ExprNode::Op::Sub, Product());
            else
                return l;
        }
    }
    Node Product() {
        Node l = Unary();
        for (;;) {
            if (Eat("*"))
                l = Binary(std::move(l), ExprNode::Op::Mul, Unary());
            else if (Eat("/"))
                l = Binary(std::move(l), ExprNode::Op::Div, Unary());
            else
                return l;
        }
    }
    // Binds tighter than * and /: -2 * 3 is (-2) * 3, and 2 * -3 needs no brackets. There is no
    // unary plus.
    Node Unary() {
        if (Eat("-")) {
            Nested level(*this);
            Node n = MakeNode(ExprNode::Op::Neg);
            n->args.push_back(Unary());
            return Over(std::move(n));
        }
        return Primary();
    }
    Node Primary() {
        Skip();
        if (p_ >= s_.size()) Fail("缺少内容");
        const char c = s_[p_];
        if (Eat("(")) {
            Nested level(*this);
            Node n = Or();
            if (!Eat(")")) Fail("缺少右括号");
            return n;
        }
        if (c == '\'') return StringLiteral();
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return NumberLiteral();
        if (Eat("@")) {
            Node n = MakeNode(ExprNode::Op::Variable);
            n->a = Ident();
            return n;
        }
        // Quoted names are accepted after "@" and after the dot of a field, but an expression part
        // cannot begin with one.
        if (c == '"') Fail("应为名称");
        const std::string name = Ident();
        // Tested before the reserved words, so that a set called Page or True can still be read as
        // in Page.Title.
        if (Eat(".")) {
            Node n = MakeNode(ExprNode::Op::Field);
            n->a = name;
            n->b = Ident();
            return n;
        }
        // Only looks at the bracket; Call consumes it.
        if (Peek("(")) return Call(name);
        if (SameAsciiNoCase(name, "Page")) return MakeNode(ExprNode::Op::Page);
        if (SameAsciiNoCase(name, "TotalPages")) return MakeNode(ExprNode::Op::TotalPages);
        if (SameAsciiNoCase(name, "True") || SameAsciiNoCase(name, "False")) {
            Node n = MakeNode(ExprNode::Op::Literal);
            n->value = ExprValue::Bool(SameAsciiNoCase(name, "True"));
            return n;
        }
        Fail("未知的名称“" + name + "”");
    }
    Node Call(const std::string& name) {
        Nested level(*this);
        if (SameAsciiNoCase(name, "SUM") || SameAsciiNoCase(name, "COUNT")) return Aggregate(name);
        struct Fn {
            const char* name;
            size_t args;
        };
        static const Fn kFunctions[] = {{"IIF", 3}, {"IsNull", 1}, {"RoundTo", 2}, {"RMB", 1}};
        const Fn* fn = nullptr;
        for (const Fn& f : kFunctions)
            if (SameAsciiNoCase(f.name, name)) fn = &f;
        if (fn == nullptr) Fail("未知的函数“" + name + "”");
        Eat("(");
        Node n = MakeNode(ExprNode::Op::Call);
        // Stores the spelling of the table, not the one typed, because Eval compares function
        // names exactly: "iif" becomes "IIF".
        n->a = fn->name;
        if (!Eat(")")) {
            do n->args.push_back(Or());
            while (Eat(","));
            if (!Eat(")")) Fail("缺少右括号");
        }
        // Checked while parsing so that Eval can index the arguments without testing their number.
        if (n->args.size() != fn->args) Fail("函数“" + name + "”的参数个数不对");
        return Over(std::move(n));
    }
    // SUM(x), SUM(x, Band), COUNT(), COUNT(Band); Band is a band's name as written.
    Node Aggregate(const std::string& name) {
        if (inAggregate_) Fail("汇总函数不能嵌套");
        const bool count = SameAsciiNoCase(name, "COUNT");
        Eat("(");
        Node n = MakeNode(ExprNode::Op::Aggregate);
        n->aggregate = std::make_unique<AggregateCall>();
        n->aggregate->count = count;
        if (!count) {
            // The flag covers only SUM's argument, which makes SUM(SUM(x)) an error while SUM(a) +
            // SUM(b) is allowed.
            inAggregate_ = true;
            n->args.push_back(Or());
            inAggregate_ = false;
            // A plain pointer into the node that args owns. It stays valid when the tree is moved,
            // and ends with the tree.
            n->aggregate->argument = n->args.back().get();
        }
        // COUNT takes a band name unless the bracket closes at once; SUM takes one only after a
        // comma. Without a band the field stays empty.
        if (count ? !Peek(")") : Eat(",")) n->aggregate->band = Ident();
        if (!Eat(")")) Fail(count ? "COUNT 的参数应为区域名称" : "缺少右括号");
        n->a = count ? "COUNT" : "SUM";
        return Over(std::move(n));
    }
    Node StringLiteral() {
        std::string text;
        ++p_;
        for (;;) {
            if (p_ >= s_.size()) Fail("缺少右引号");
            if (s_[p_] == '\'') {
                // A doubled quote stands for one and does not end the text: 'it''s' gives it's.
                if (p_ + 1 < s_.size() && s_[p_ + 1] == '\'') {
                    text += '\'';
                    p_ += 2;
                    continue;
                }
                ++p_;
                break;
            }
            text += s_[p_++];
        }
        Node n = MakeNode(ExprNode::Op::Literal);
        n->value = ExprValue::Text(std::move(text));
        return n;
    }
    // Takes digits and points only, leaving it to ParseNumber to judge the run. A sign belongs to
    // Unary, and there is no exponent form: 1e5 reads as 1 followed by leftovers and is refused.
    Node NumberLiteral() {
        const size_t start = p_;
        while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.')) ++p_;
        auto v = ParseNumber(s_.substr(start, p_ - start));
        if (!v) Fail("数字格式错误");
        Node n = MakeNode(ExprNode::Op::Literal);
        n->value = ExprValue::Number(*v);
        return n;
    }

    std::string_view s_;
    // Byte offset of the next unread character; it never passes the end of s_, which the substr
    // calls rely on.
    size_t p_ = 0;
    int nesting_ = 0;
    bool inAggregate_ = false;
};

double AsNumber(const ExprValue& v) {
    switch (v.kind) {
        case ExprValue::Kind::Number: return v.number;
        case ExprValue::Kind::Bool: return v.boolean ? 1 : 0;
        case ExprValue::Kind::Text: break;
    }
    // An empty text counts as 0, so that an empty field can take part in arithmetic; any other
    // text that is no number raises an error.
    if (v.text.empty()) return 0;
    if (auto n = ParseNumber(v.text)) return *n;
    throw ConvertError("'" + v.text + "' is not a valid floating point value");
}

// A text is true only when it reads "True" in any case, so the text '1' is false while the number
// 1 is true.
bool AsBool(const ExprValue& v) {
    switch (v.kind) {
        case ExprValue::Kind::Bool: return v.boolean;
        case ExprValue::Kind::Number: return v.number != 0;
        case ExprValue::Kind::Text: break;
    }
    return SameAsciiNoCase(v.text, "True");
}

// Compares as numbers only when neither side is text, with Booleans as 1 and 0. One text is enough
// to compare both as text, byte by byte and with case: '10' < '9' is true. Variables are texts, so
// comparisons with them follow this rule.
int CompareValues(const ExprValue& l, const ExprValue& r) {
    if (l.kind != ExprValue::Kind::Text && r.kind != ExprValue::Kind::Text) {
        const double a = AsNumber(l), b = AsNumber(r);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const std::string a = l.AsText(), b = r.AsText();
    return a < b ? -1 : (a > b ? 1 : 0);
}

ExprValue Eval(const ExprNode& n, const ExprContext& ctx) {
    using Op = ExprNode::Op;
    // Evaluates an operand only when called. This lets "and" and "or" stop at the left side when
    // it decides the result, and lets IIF evaluate just the branch it returns.
    auto arg = [&](size_t i) { return Eval(*n.args[i], ctx); };
    switch (n.op) {
        case Op::Literal: return n.value;
        case Op::Field: return ctx.Field(n.a, n.b);
        case Op::Variable: return ExprValue::Text(ctx.Variable(n.a));
        case Op::Page: return ExprValue::Number(ctx.Page());
        case Op::TotalPages: return ExprValue::Number(ctx.TotalPages());
        case Op::Neg: return ExprValue::Number(-AsNumber(arg(0)));
        case Op::Not: return ExprValue::Bool(!AsBool(arg(0)));
        case Op::And: return ExprValue::Bool(AsBool(arg(0)) && AsBool(arg(1)));
        case Op::Or: return ExprValue::Bool(AsBool(arg(0)) || AsBool(arg(1)));
        case Op::Add: {
            const ExprValue l = arg(0), r = arg(1);
            // One text side makes this a join, even when it looks like a number: '5' + '1' gives
            // "51", whereas '5' * '1' converts both and gives 5.
            if (l.kind == ExprValue::Kind::Text || r.kind == ExprValue::Kind::Text)
                return ExprValue::Text(l.AsText() + r.AsText());
            return ExprValue::Number(AsNumber(l) + AsNumber(r));
        }
        case Op::Sub: return ExprValue::Number(AsNumber(arg(0)) - AsNumber(arg(1)));
        case Op::Mul: return ExprValue::Number(AsNumber(arg(0)) * AsNumber(arg(1)));
        case Op::Div: {
            // The divisor is evaluated first. When it is 0 the result is 0, and the dividend is
            // not evaluated at all.
            const double d = AsNumber(arg(1));
            return ExprValue::Number(d == 0 ? 0 : AsNumber(arg(0)) / d);
        }
        case Op::Eq: return ExprValue::Bool(CompareValues(arg(0), arg(1)) == 0);
        case Op::Ne: return ExprValue::Bool(CompareValues(arg(0), arg(1)) != 0);
        case Op::Lt: return ExprValue::Bool(CompareValues(arg(0), arg(1)) < 0);
        case Op::Gt: return ExprValue::Bool(CompareValues(arg(0), arg(1)) > 0);
        case Op::Le: return ExprValue::Bool(CompareValues(arg(0), arg(1)) <= 0);
        case Op::Ge: return ExprValue::Bool(CompareValues(arg(0), arg(1)) >= 0);
        case Op::Aggregate: return ctx.Aggregate(n.aggregate->slot);
        case Op::Call: {
            if (n.a == "IIF") return AsBool(arg(0)) ? arg(1) : arg(2);
            if (n.a == "IsNull") return ExprValue::Bool(arg(0).IsNullValue());
            // Only RoundTo and RMB get this far. They take their arguments as text and return
            // text, so RoundTo(x, 2) + 1 joins instead of adding; a name the context does not know
            // gives an empty text.
            std::vector<std::string> args;
            for (size_t i = 0; i < n.args.size(); ++i) args.push_back(arg(i).AsText());
            std::string result;
            if (!ctx.UserFunction(n.a, args, result)) return ExprValue::Text({});
            return ExprValue::Text(std::move(result));
        }
    }
    return {};
}

// Lists fields in written order, repeats included, and covers the fields inside SUM and in both
// branches of an IIF.
void CollectFields(const ExprNode& n, std::vector<std::pair<std::string, std::string>>& out) {
    if (n.op == ExprNode::Op::Field) out.emplace_back(n.a, n.b);
    for (const auto& a : n.args) CollectFields(*a, out);
}

void CollectAggregates(ExprNode& n, std::vector<AggregateCall*>& out) {
    if (n.aggregate) out.push_back(n.aggregate.get());
    for (auto& a : n.args) CollectAggregates(*a, out);
}

// Looks at the whole tree, so a TotalPages in an IIF branch that is never chosen still counts.
bool HasTotalPages(const ExprNode& n) {
    if (n.op == ExprNode::Op::TotalPages) return true;
    for (const auto& a : n.args)
        if (HasTotalPages(*a)) return true;
    return false;
}

}  // namespace

double ExprValue::ToNumber() const { return AsNumber(*this); }

// COUNT has no argument expression and gives 0 here.
ExprValue AggregateCall::Argument(const ExprContext& ctx) const {
    return argument ? Eval(*argument, ctx) : ExprValue::Number(0);
}

// The constructors, the destructor and the move assignment are defined in this file because
// unique_ptr needs the complete ExprNode, which the header only declares.
Expression::Expression() = default;
Expression::~Expression() {
    if (root_) FreeTree(std::move(root_));
}
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;

Expression Expression::Parse(std::string_view text) {
    Expression e;
    e.root_ = Parser(text).ParseAll();
    return e;
}

// Needs an expression made by Parse: a default-constructed or moved-from one has no tree to walk.
// The same holds for Fields, IsSingleField and UsesTotalPages.
ExprValue Expression::Evaluate(const ExprContext& ctx) const { return Eval(*root_, ctx); }

std::vector<std::pair<std::string, std::string>> Expression::Fields() const {
    std::vector<std::pair<std::string, std::string>> out;
    CollectFields(*root_, out);
    return out;
}

// The pointers lead into the tree, so that the caller can set slots in place. They stay valid when
// the Expression is moved, but not after it is destroyed.
std::vector<AggregateCall*> Expression::Aggregates() {
    std::vector<AggregateCall*> out;
    if (root_) CollectAggregates(*root_, out);
    return out;
}

bool Expression::IsSingleField() const { return root_->op == ExprNode::Op::Field; }
bool Expression::UsesTotalPages() const { return HasTotalPages(*root_); }

TemplateText TemplateText::Parse(std::string_view text) {
    TemplateText t;
    std::string literal;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Doubled brackets are tested before a single one, so [[[A.B]]] gives the literal "[", the
        // field A.B and the literal "]". A single "]" outside an expression is kept as text.
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') {
            literal += '[';
            i += 2;
        } else if (c == ']' && i + 1 < text.size() && text[i + 1] == ']') {
            literal += ']';
            i += 2;
        } else if (c == '[') {
            // The expression ends at the first ']' outside a quoted text.
            size_t j = i + 1;
            // Holds the quote character that is open, or 0. The "]" in ['a]b'] therefore does not
            // end the expression, and a doubled quote simply closes and opens again.
            char quote = 0;
            for (; j < text.size(); ++j) {
                if (quote) {
                    if (text[j] == quote) quote = 0;
                } else if (text[j] == '\'' || text[j] == '"') {
                    quote = text[j];
                } else if (text[j] == ']') {
                    break;
                }
            }
            if (j >= text.size()) throw ExpressionError("“[”没有对应的“]”");
            if (!literal.empty()) t.parts_.push_back({std::move(literal), nullptr});
            literal.clear();
            // The expression is shared, so copies of a TemplateText use the same tree, and a slot
            // set through one copy shows in all. Empty brackets are refused, as the parser finds
            // no operand.
            t.parts_.push_back({{}, std::make_shared<Expression>(Expression::Parse(text.substr(i + 1, j - i - 1)))});
            i = j + 1;
        } else {
            literal += c;
            ++i;
        }
    }
    if (!literal.empty()) t.parts_.push_back({std::move(literal), nullptr});
    return t;
}

TemplateText TemplateText::Literal(std::string text) {
    TemplateText t;
    // An empty text adds no part, so that Empty() holds for it.
    if (!text.empty()) t.parts_.push_back({std::move(text), nullptr});
    return t;
}

std::string TemplateText::Evaluate(const ExprContext& ctx, bool hideNull, int decimals) const {
    std::string out;
    for (const Part& p : parts_) {
        if (!p.expr) {
            out += p.literal;
            continue;
        }
        const ExprValue v = p.expr->Evaluate(ctx);
        // Hiding applies only when the expression is the whole text; with any literal beside it, a
        // null value is printed in its usual form.
        if (hideNull && parts_.size() == 1 && v.IsNullValue()) return {};
        // A negative count of decimals keeps the general form. The count applies to every value of
        // kind Number, page numbers included, but not to texts such as the result of RoundTo.
        if (v.kind == ExprValue::Kind::Number && decimals >= 0)
            out += FormatFixed(v.number, decimals);
        else
            out += v.AsText();
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> TemplateText::Fields() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Part& p : parts_)
        if (p.expr)
            for (auto& f : p.expr->Fields()) out.push_back(std::move(f));
    return out;
}

// Goes through the parts in order, so the aggregates come out as they stand in the text.
std::vector<AggregateCall*> TemplateText::Aggregates() {
    std::vector<AggregateCall*> out;
    for (Part& p : parts_)
        if (p.expr)
            for (AggregateCall* a : p.expr->Aggregates()) out.push_back(a);
    return out;
}

bool TemplateText::UsesTotalPages() const {
    for (const Part& p : parts_)
        if (p.expr && p.expr->UsesTotalPages()) return true;
    return false;
}

}  // namespace tovk
