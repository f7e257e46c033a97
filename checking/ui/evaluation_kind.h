#pragma once
// Which bill rows can be main bill items: those whose 类别 (Type) reads as the
// integer 8 (清) or 9 (清费), "08" included, or, when it is not an integer, is exactly
// "清", "费" or "清费" (the texts bills imported from workbooks carry). The
// evaluation-items dialog lists these rows and the document window marks them.
#include <string_view>

#include "data/base/number.h"

namespace tovk {

inline bool IsMainItemKind(std::string_view type) {
    if (const auto n = ParseInt32(type)) return *n == 8 || *n == 9;
    return type == "清" || type == "费" || type == "清费";
}

}  // namespace tovk
