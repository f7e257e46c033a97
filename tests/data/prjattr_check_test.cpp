// Checks of the new-project dialog's input, in their order.
#include <gtest/gtest.h>

#include "data/prjattrcheck.h"

using namespace tovk;

namespace {
// Six inputs that pass each check, by position: project name, building unit, password and its
// repeat, lock password and its repeat.
PrjAttrInput Valid() { return {"工程A", "单位B", "pw", "pw", "lock", "lock"}; }
}  // namespace

TEST(PrjAttrCheck, TableOfInputs) {
    // The same message answers each forbidden character in a name; the hyphen is not in the list
    // and passes.
    const std::string special = "工程名称不能包含如下特殊字符,\r\n\\/\":?<>*|[]";
    // Rows with two faults fix the order of the checks: with name and unit both empty, the name is
    // reported. Blanks alone count as empty, yet the repeat is compared untrimmed, so "pw" and "pw
    // " differ. A fault in a repeat puts the focus on the first field of its pair.
    struct Case {
        const char* what;
        PrjAttrInput in;
        std::string message;
        PrjAttrField focus;
    } cases[] = {
        {"valid", Valid(), "", PrjAttrField::None},
        {"unit and name empty", {"  ", "", "pw", "pw", "l", "l"}, "请填写【工程名称】信息！", PrjAttrField::Name},
        {"unit blank", {"工程", " \t", "pw", "pw", "l", "l"}, "请填写【建设单位】信息！", PrjAttrField::Unit},
        {"name with slash", {"a/b", "u", "pw", "pw", "l", "l"}, special, PrjAttrField::Name},
        {"name with bracket", {"a[1", "u", "pw", "pw", "l", "l"}, special, PrjAttrField::Name},
        {"name with hyphen", {"a-b", "u", "pw", "pw", "l", "l"}, "", PrjAttrField::None},
        {"name of full-width blanks", {"\u3000\u3000", "u", "pw", "pw", "l", "l"}, "", PrjAttrField::None},
        {"password of blanks", {"n", "u", "   ", "   ", "l", "l"}, "请输入工程密码", PrjAttrField::Password},
        {"repeat empty", {"n", "u", "pw", " ", "l", "l"}, "再次请输入工程密码", PrjAttrField::Password},
        {"trailing blank differs", {"n", "u", "pw", "pw ", "l", "l"}, "工程密码两次输入不一致！", PrjAttrField::Password},
        {"lock pair after project pair", {"n", "u", "pw", "pw", "", ""}, "请输入清单锁定密码", PrjAttrField::LockPass},
        {"lock repeat differs", {"n", "u", "pw", "pw", "l", "L"}, "清单锁定密码两次输入不一致！", PrjAttrField::LockPass},
        {"star in password", {"n", "u", "p*w", "p*w", "l", "l"}, "", PrjAttrField::None},
        {"leading blank kept", {"n", "u", " pw", " pw", "l", "l"}, "", PrjAttrField::None},
        {"name GBK cannot hold", {"工程\U0001F600", "u", "pw", "pw", "l", "l"}, "【工程名称】中含有无法保存的字符，请修改！",
         PrjAttrField::Name},
        {"password GBK cannot hold", {"n", "u", "\U0001F601", "\U0001F601", "l", "l"}, "【工程密码】中含有无法保存的字符，请修改！",
         PrjAttrField::Password},
    };
    for (const Case& c : cases) {
        PrjAttrCheck r = CheckPrjAttrInput(c.in);
        EXPECT_EQ(r.message, c.message) << c.what;
        EXPECT_EQ(r.focus, c.focus) << c.what;
        // ok() has to agree with the message: true exactly when the message is empty.
        EXPECT_EQ(r.ok(), c.message.empty()) << c.what;
    }
}
