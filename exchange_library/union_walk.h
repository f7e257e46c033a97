#pragma once
// Pre-order walk of every element below a container, without recursion.
#include <cstdint>
#include <vector>

#include "exchange_library/yqxml.h"

namespace tovk::import {

// Visits every element below container in document pre-order (an element, then its
// descendants, then its next sibling) as visit(element, depth). The container's
// children have depth firstDepth; an element's children have childDepth(element,
// depth). The only memory used is one integer per level of nesting.
template <class ChildDepth, class Visit>
void WalkPreOrder(XmlElement container, int32_t firstDepth, ChildDepth childDepth, Visit visit) {
    if (!container) return;
    XmlElement e = container.FirstChild();
    if (!e) return;
    std::vector<int32_t> depths{firstDepth};
    while (e) {
        const int32_t depth = depths.back();
        visit(e, depth);
        if (XmlElement child = e.FirstChild()) {
            depths.push_back(childDepth(e, depth));
            e = child;
            continue;
        }
        for (;;) {
            if (XmlElement next = e.NextSibling()) {
                e = next;
                break;
            }
            e = e.Parent();
            depths.pop_back();
            if (e == container || depths.empty()) {
                e = XmlElement();
                break;
            }
        }
    }
}

}  // namespace tovk::import
