#pragma once
// Checks of the new-project dialog, apart from the widgets: the texts as typed in,
// the first failing check out (its message and the field that gets the focus).
//
// Order: owner unit and project name required (the name's message wins when both
// are empty); no file-name characters in the name; the project password pair, then
// the lock password pair; finally every stored field must be representable in GBK,
// since a character stored as '?' would change a password for good.
// Emptiness is judged on the trimmed text (characters <= U+0020), the pair
// comparison on the texts exactly as typed.
#include <string>
#include <string_view>

namespace tovk {

enum class PrjAttrField { None, Name, Unit, Password, RePass, LockPass, RepLockPass };

struct PrjAttrInput {
    std::string name;
    std::string unit;
    std::string password;
    std::string rePass;
    std::string lockPass;
    std::string repLockPass;
};

struct PrjAttrCheck {
    std::string message;  // empty when every check passed
    PrjAttrField focus = PrjAttrField::None;
    bool ok() const { return message.empty(); }
};

// The eleven characters a project name may not contain, in the order the message lists them.
inline constexpr std::string_view kForbiddenNameChars = "\\/\":?<>*|[]";

PrjAttrCheck CheckPrjAttrInput(const PrjAttrInput& in);

}  // namespace tovk
