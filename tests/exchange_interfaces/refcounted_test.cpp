// The reference-counted interface base: slot order and RefPtr ownership.
#include <gtest/gtest.h>

#include "exchange_interfaces/refcounted.h"
#include "tests/support/slot_of.h"

using namespace tovk;

namespace {

// Reports its own destruction through an outside counter, so a test can still see the result once
// the object is gone. The private destructor leaves Release as the way to end its life, which
// rules out stack instances.
class Counted final : public IRefCounted {
public:
    explicit Counted(int* freed) : freed_(freed) {}
    int32_t QueryInterface(const Guid& iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            // The caller receives a counted reference and has to release or adopt it.
            AddRef();
            return S_OK_;
        }
        *out = nullptr;
        return E_NOINTERFACE_;
    }
    uint32_t AddRef() override { return ++count_; }
    // Not inlined: g++ 12 cannot see through the count when it inlines two releases
    // of one object and warns of a use after free that cannot happen.
    [[gnu::noinline]] uint32_t Release() override {
        uint32_t c = --count_;
        if (c == 0) {
            ++*freed_;
            delete this;
        }
        return c;
    }
    uint32_t count() const { return count_; }

private:
    ~Counted() = default;
    // Starts at zero, so the first RefPtr brings it to 1. An object that no RefPtr takes is not
    // freed.
    uint32_t count_ = 0;
    int* freed_;
};

}  // namespace

TEST(RefCounted, SlotOrder) {
    EXPECT_EQ(SlotOf(&IRefCounted::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&IRefCounted::AddRef), 1);
    EXPECT_EQ(SlotOf(&IRefCounted::Release), 2);
}

TEST(RefCounted, RefPtrOwnership) {
    int freed = 0;
    {
        RefPtr<Counted> a(new Counted(&freed));
        EXPECT_EQ(a->count(), 1u);
        {
            RefPtr<Counted> b = a;
            EXPECT_EQ(a->count(), 2u);
            // A move hands over the reference: b becomes empty and the count stays 2.
            RefPtr<Counted> c = std::move(b);
            EXPECT_FALSE(b);
            EXPECT_EQ(a->count(), 2u);
        }
        EXPECT_EQ(a->count(), 1u);
        void* out = nullptr;
        EXPECT_EQ(a->QueryInterface(IID_IUnknown, &out), S_OK_);
        // Adopt takes over the reference QueryInterface added, so the count is 2 and not 3.
        auto adopted = RefPtr<IRefCounted>::Adopt(static_cast<IRefCounted*>(out));
        EXPECT_EQ(a->count(), 2u);
        Guid other = MakeGuid(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
        EXPECT_EQ(a->QueryInterface(other, &out), E_NOINTERFACE_);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(freed, 0);
    }
    // The adopted pointer goes first, then a, whose release frees the object exactly once.
    EXPECT_EQ(freed, 1);
}
