/*
 * Evaluates a check's formula by recursive descent directly over the substituted text, and
 * compares the two sides of a rule's equation with it. Parse substitutes the variables, then
 * Expression, Term, Factor and Number share one cursor: ch_ is the character under examination and
 * pos_ the index after it. Each of the four returns with ch_ on the first character it did not
 * use, and its caller decides what that means. Failures unwind as EvalFault to Parse.
 * TExpression::Execute runs one parser per side and passes a difference on to WriteBack.
 */
#include "checking/expression.h"

#include <charconv>
#include <cmath>

#include "checking/text_util.h"
#include "data/datalist.h"
#include "data/base/number.h"

namespace tovk {

namespace {

// Raised inside the evaluation; Parse turns it into False.
struct EvalFault {};

// Wrapped around results that can overflow, so that infinity or NaN goes no further: 0^-1 gives
// infinity and ends the evaluation.
double Finite(double v) {
    if (!std::isfinite(v)) throw EvalFault{};
    return v;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr char kEnd = '\t';

}  // namespace

TExpressionParser::TExpressionParser(ICalculatorManager* manager) : manager_(manager) {}

std::string TExpressionParser::Substitute(const std::string& s) {
    ICalculatorManager* mgr = manager_ ? manager_ : g_CalculatorManager;
    std::string upper = UpperCaseAscii(s);
    std::string out;
    out.reserve(upper.size());
    std::string name;
    bool inside = false;
    // Scanning UTF-8 bytes for '[' and ']' is safe: no multi-byte sequence holds an
    // ASCII byte.
    for (char c : upper) {
        if (c == '[') {
            inside = true;
        } else if (c == ']') {
            // An unknown name, or no manager at all, puts in "0", so the formula still evaluates.
            const TVariable* v = mgr ? mgr->FindVariable(name) : nullptr;
            out += v ? v->Value : std::string("0");
            // Nothing resets variable_, so a parser used for a second text still holds the
            // variable of its first one.
            if (v && variable_.Module.empty()) variable_ = *v;
            inside = false;
            name.clear();
        } else if (inside) {
            name.push_back(c);
        } else {
            if (c != '\0') out.push_back(c);
            name.clear();
        }
    }
    return out;
}

char TExpressionParser::NextChar() {
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (c != ' ') return c;
    }
    return kEnd;
}

// One level is taken per Factor call and given back only on a normal return; Parse zeroes depth_,
// so a fault leaves no stale count. Unlimited "(" would exhaust the stack.
void TExpressionParser::Enter() {
    if (++depth_ > kMaxDepth) throw EvalFault{};
}

double TExpressionParser::Expression() {
    double v = Term();
    while (ch_ == '+' || ch_ == '-') {
        char op = ch_;
        // The operator in ch_ is already used, as Factor begins by reading on. Folding at once
        // groups to the left: 10-3-2 goes 10, 7, 5.
        double t = Term();
        v = Finite(op == '+' ? v + t : v - t);
    }
    return v;
}

double TExpressionParser::Term() {
    double v = Factor();
    while (ch_ == '*' || ch_ == '/') {
        char op = ch_;
        double f = Factor();
        if (op == '*')
            v = Finite(v * f);
        else
            v = f == 0 ? 0 : Finite(v / f);
    }
    return v;
}

double TExpressionParser::Number() {
    std::string run(1, ch_);
    bool digit = IsDigit(ch_);
    // NextChar drops blanks, so "1 000" is read as 1000.
    for (ch_ = NextChar(); IsDigit(ch_) || ch_ == '.'; ch_ = NextChar()) {
        run.push_back(ch_);
        digit = digit || IsDigit(ch_);
    }
    if (ch_ == 'E' && digit) {
        // An exponent belongs to the number only when digits follow "E" or its sign.
        size_t save = pos_;
        char c = NextChar();
        char sign = 0;
        if (c == '+' || c == '-') {
            sign = c;
            c = NextChar();
        }
        if (IsDigit(c)) {
            run.push_back('E');
            if (sign) run.push_back(sign);
            for (ch_ = c; IsDigit(ch_); ch_ = NextChar()) run.push_back(ch_);
        } else {
            // ch_ still holds the E, so only the position goes back: "2E+X" reads 2 and evaluation
            // stops at the E.
            pos_ = save;
        }
    }
    // The longest valid prefix: "1.2.3" reads 1.2, "." reads 0.
    double v = 0;
    auto r = std::from_chars(run.data(), run.data() + run.size(), v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) return 0;
    if (r.ec == std::errc::result_out_of_range) {
        // This error covers both too large and too small, and the exponent's sign tells them
        // apart: 1E-400 becomes 0, 1E400 fails.
        size_t e = run.find('E');
        bool tiny = e != std::string::npos && e + 1 < run.size() && run[e + 1] == '-';
        if (!tiny) throw EvalFault{};
        return 0;
    }
    return Finite(v);
}

double TExpressionParser::Factor() {
    Enter();
    ch_ = NextChar();
    bool negative = false;
    if (ch_ == '+' || ch_ == '-') {
        negative = ch_ == '-';
        ch_ = NextChar();
    }
    double f;
    if (ch_ == '(') {
        f = Expression();
        ch_ = NextChar();  // the closing parenthesis, not checked
    } else if (IsDigit(ch_) || ch_ == '.') {
        f = Number();
    } else {
        // An empty text or "()" thus gives 0 and no failure.
        f = 0;
    }
    if (ch_ == '^') {
        // The recursion groups powers to the right: 2^3^2 is 2^9 = 512.
        double e = Factor();
        f = Finite(std::pow(f, e));
    }
    if (negative) f = -f;
    if (ch_ == '{') {
        // An unclosed brace swallows the rest of the text.
        while (pos_ < text_.size() && text_[pos_++] != '}') {
        }
        ch_ = NextChar();
    }
    --depth_;
    return f;
}

bool TExpressionParser::Parse(const std::string& s) {
    text_ = Substitute(s);
    pos_ = 0;
    depth_ = 0;
    ch_ = kEnd;
    try {
        value_ = Expression();
    } catch (const EvalFault&) {
        return false;
    }
    return true;
}

double TExpressionParser::Value() const {
    if (static_cast<long double>(value_) > 99999999999999.9L) return 0;
    return value_;
}

void TExpression::Execute(TYQDataBase* data, const TCheckProgressEvent& onProgress) {
    TCheckBase::Execute(data, onProgress);
    const std::string description = Item ? Item->Description : std::string();
    try {
        std::string left, right;
        if (Item) {
            // Without "=" both sides stay empty, evaluate to 0 and raise no finding.
            size_t eq = Item->Expression.find('=');
            if (eq != std::string::npos) {
                left = Item->Expression.substr(0, eq);
                right = Item->Expression.substr(eq + 1);
            }
        }
        TVariable v;
        double l, r;
        {
            TExpressionParser p;
            // The result is not tested: a failed side counts as 0, the starting value of a new
            // parser.
            p.Parse(left);
            l = p.Value();
            v = p.Variable();
        }
        {
            TExpressionParser p;
            p.Parse(right);
            r = p.Value();
            if (v.Module.empty()) v = p.Variable();
        }
        if (std::fabs(l - r) > 0.5 && v.Item) {
            ReportItem(v.Module, v.ID, v.Item, FormatNumber(l), FormatNumber(r));
            WriteBack(v, r);
        }
    } catch (...) {
        throw TCheckError("检查" + description + "[]出错！");
    }
}

bool TExpression::WriteBack(const TVariable& v, double r) {
    std::string module(TrimBlanks(v.Module));
    std::string name(TrimBlanks(v.Name));
    TDataItem* row = v.Item.Get();
    if (module.empty() || name.empty() || !row) return false;
    if (module == "JZBF" || module == "JDBF" || module == "JSBF" || module == "LSBF") {
        // The kind must match before the cast, because the bytes are then written as that record
        // type.
        if (row->Kind() != RecordKind::FBFX) return false;
        auto* rec = reinterpret_cast<TFBFXRecord*>(row->Data());
        if (name == module + ".JAHJ") {
            rec->Total = r;
            return true;
        }
        if (name == module + ".SBHJ") {
            rec->EquipmentTotal = r;
            return true;
        }
        return false;
    }
    bool summary = module == "GCHZ" ||
                   (module == "QTXM" && (name == "QTXM.HJ" || name == "QTXM.AQSGFHJ" || name == "QTXM.BXFHJ")) ||
                   (module == "LXGZ" &&
                    (name == "LXGZ.HJ" || name == "LXGZ.RG" || name == "LXGZ.CL" || name == "LXGZ.JX"));
    if (!summary || row->Kind() != RecordKind::OOUnit) return false;
    reinterpret_cast<TOOUnitRecord*>(row->Data())->Total = r;
    return true;
}

}  // namespace tovk
