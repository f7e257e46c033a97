#pragma once
// Base of every reference-counted interface of the program and the exchange library.
//
// Slot order is part of the contract between the two deliverables (one g++ build,
// Itanium ABI): QueryInterface, AddRef and Release are virtual slots 0, 1 and 2, and
// each derived interface appends its own operations after them. The destructor is
// protected and non-virtual, so it takes no slot; objects free themselves in Release.
#include <atomic>
#include <cstdint>
#include <utility>

#include "exchange_interfaces/guid.h"

namespace tovk {

inline constexpr int32_t S_OK_ = 0;
inline constexpr int32_t E_NOINTERFACE_ = static_cast<int32_t>(0x80004002u);

class IRefCounted {
public:
    virtual int32_t QueryInterface(const Guid& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IRefCounted() = default;
};

// QueryInterface of an object that implements one interface I with the identity
// ownIid: iid and IID_IUnknown are answered with the object, AddRef'ed; any other
// identity is refused.
template <class I>
int32_t QueryOneInterface(I* self, const Guid& ownIid, const Guid& iid, void** out) {
    if (!out) return E_NOINTERFACE_;
    if (iid == ownIid || iid == IID_IUnknown) {
        *out = self;
        self->AddRef();
        return S_OK_;
    }
    *out = nullptr;
    return E_NOINTERFACE_;
}

// Reference counting for an object that implements one interface I with the
// identity iid: the count starts at 0 (the side that hands the object out AddRefs
// it), the release that brings it back to 0 deletes the object, and QueryInterface
// answers iid and IID_IUnknown. The count is atomic.
template <class I>
class TInterfacedObject : public I {
public:
    int32_t QueryInterface(const Guid& iid, void** out) override {
        return QueryOneInterface<I>(this, iid_, iid, out);
    }
    uint32_t AddRef() override { return ++refCount_; }
    uint32_t Release() override {
        uint32_t c = --refCount_;
        if (c == 0) delete this;
        return c;
    }

protected:
    explicit TInterfacedObject(const Guid& iid) : iid_(iid) {}
    virtual ~TInterfacedObject() = default;

private:
    Guid iid_;
    std::atomic<uint32_t> refCount_{0};
};

// Owning pointer to a reference-counted interface: AddRef on copy, Release on reset.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a new reference to p.
    explicit RefPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~RefPtr() { reset(); }

    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    // Adopts a pointer whose reference the caller already holds (an out parameter).
    static RefPtr Adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    // Gives up the reference without releasing it.
    T* detach() { return std::exchange(p_, nullptr); }
    // Address for an out parameter; releases what is held first.
    T** put() {
        reset();
        return &p_;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

}  // namespace tovk
