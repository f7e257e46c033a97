#pragma once
// Under the Itanium ABI a pointer to a virtual member function holds 1 + the byte
// offset of its slot in the vtable; SlotOf turns it back into the slot number.
#include <cstddef>
#include <cstring>

template <class M>
std::ptrdiff_t SlotOf(M m) {
    std::ptrdiff_t v;
    static_assert(sizeof(M) >= sizeof v);
    std::memcpy(&v, &m, sizeof v);
    return (v - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}
