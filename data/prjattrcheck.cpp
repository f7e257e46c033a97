/*
 * Checks the texts of the new-project dialog one rule at a time and returns the first failure as a
 * message and a focus field. CheckPair serves both password pairs, and an empty message means that
 * the input passed.
 */
#include "data/prjattrcheck.h"

#include "data/base/gbk.h"
#include "data/base/number.h"

namespace tovk {

namespace {

bool Blank(std::string_view s) { return TrimBlanks(s).empty(); }

// One password pair: empty first, empty repeat, or the two differ as typed.
PrjAttrCheck CheckPair(const std::string& first, const std::string& repeat, std::string_view word,
                       PrjAttrField focus) {
    std::string w(word);
    if (Blank(first)) return {"请输入" + w, focus};
    if (Blank(repeat)) return {"再次请输入" + w, focus};
    // Blanks count here: "ab" and "ab " both pass the tests above, yet they differ and are
    // refused.
    if (first != repeat) return {w + "两次输入不一致！", focus};
    return {};
}

}  // namespace

PrjAttrCheck CheckPrjAttrInput(const PrjAttrInput& in) {
    PrjAttrCheck r;
    // No return between these two tests, so that the name's result can replace the unit's.
    if (Blank(in.unit)) r = {"请填写【建设单位】信息！", PrjAttrField::Unit};
    if (Blank(in.name)) r = {"请填写【工程名称】信息！", PrjAttrField::Name};
    if (!r.ok()) return r;

    // The name is UTF-8, so an ASCII byte in it is always the ASCII character.
    if (in.name.find_first_of(kForbiddenNameChars) != std::string::npos)
        return {"工程名称不能包含如下特殊字符,\r\n" + std::string(kForbiddenNameChars), PrjAttrField::Name};

    r = CheckPair(in.password, in.rePass, "工程密码", PrjAttrField::Password);
    if (!r.ok()) return r;
    r = CheckPair(in.lockPass, in.repLockPass, "清单锁定密码", PrjAttrField::LockPass);
    if (!r.ok()) return r;

    struct Stored {
        const std::string& text;
        const char* label;
        PrjAttrField field;
    };
    // The repeats are left out because by now each equals its password. The order decides which
    // field is reported first.
    const Stored stored[] = {{in.name, "工程名称", PrjAttrField::Name},
                             {in.unit, "建设单位", PrjAttrField::Unit},
                             {in.password, "工程密码", PrjAttrField::Password},
                             {in.lockPass, "清单锁定密码", PrjAttrField::LockPass}};
    for (const Stored& s : stored) {
        if (!FitsGbk(s.text))
            return {std::string("【") + s.label + "】中含有无法保存的字符，请修改！", s.field};
    }
    return {};
}

}  // namespace tovk
