// Slot order and identities of the exchange interfaces: the contract between the
// program and the exchange library.
#include <gtest/gtest.h>

#include <vector>

#include "data/base/guid_util.h"
#include "exchange_interfaces/exchange.h"
#include "tests/support/slot_of.h"

using namespace tovk;

namespace {

// Each operation must sit in the slot after the one listed before it, starting at
// the given first slot.
void ExpectConsecutive(const std::vector<std::ptrdiff_t>& slots, std::ptrdiff_t first) {
    // The index is cast because the slots are signed. With first = 3, the entry at i = 2 must sit
    // in slot 5. The failure message gives the position in the list, not the slot, so add first to
    // get the expected slot.
    for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i], first + static_cast<std::ptrdiff_t>(i)) << "operation #" << i;
}

}  // namespace

// Pins the pointer encoding itself with hand-counted slots, apart from the lists below. If the
// platform's encoding differed, this test would tell that apart from a method that moved.
TEST(ExchangeAbi, PointerToMemberEncodesSlot) {
    // The raw value is 1 + 8 x slot on x86-64.
    auto raw = [](auto m) {
        // A pointer to a virtual member takes two words here, and the slot is in the first one.
        // The language allows no cast to an integer, so memcpy takes just the first eight bytes
        // and leaves the this-adjustment behind.
        std::ptrdiff_t v;
        std::memcpy(&v, &m, sizeof v);
        return v;
    };
    // Slots 0 to 2 hold QueryInterface, AddRef and Release, so the first own method is in slot 3
    // and its raw value is 25.
    EXPECT_EQ(raw(&I_Exterior::GetProject), 1 + 8 * 3);
    EXPECT_EQ(raw(&I_Exterior::GetSSLGX), 1 + 8 * 32);
    // One slot lower than in I_Exterior: the provider has two reserved slots where I_Exterior has
    // GetProject, but lacks GetPHB_CL and GetJXTB_CL.
    EXPECT_EQ(raw(&IDataProvider::GetSSLGX), 1 + 8 * 31);
    EXPECT_EQ(raw(&IDataPush::GetProvider), 1 + 8 * 3);
    // IDataSet has no reference-counting methods in front, so its first method is in slot 0. The
    // raw value is then 1, which keeps it distinct from a null member pointer.
    EXPECT_EQ(raw(&IDataSet::IsActive), 1 + 8 * 0);
    EXPECT_EQ(raw(&IDataSet::SetText), 1 + 8 * 12);
}

TEST(ExchangeAbi, ExteriorSlots) {
    using I = I_Exterior;
    EXPECT_EQ(SlotOf(&I::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&I::Release), 2);
    // The list order is the contract: 31 methods fill slots 3 to 33. Inserting or moving a method
    // in the interface shifts those after it and fails here from that entry on.
    ExpectConsecutive({SlotOf(&I::GetProject), SlotOf(&I::GetJBXX), SlotOf(&I::GetJZBF), SlotOf(&I::GetJZBF_DEHL),
                       SlotOf(&I::GetJZBF_DEQF), SlotOf(&I::GetJDBF), SlotOf(&I::GetJDBF_DEHL),
                       SlotOf(&I::GetJDBF_DEQF), SlotOf(&I::GetJSBF), SlotOf(&I::GetJSBF_DEHL),
                       SlotOf(&I::GetJSBF_DEQF), SlotOf(&I::GetCSXM), SlotOf(&I::GetCSXM_DEHL),
                       SlotOf(&I::GetCSXM_DEQF), SlotOf(&I::GetQTXM), SlotOf(&I::GetLXXM), SlotOf(&I::GetGCHZ),
                       SlotOf(&I::GetZYCL), SlotOf(&I::GetCJHZ), SlotOf(&I::GetJGCL), SlotOf(&I::GetJGJX),
                       SlotOf(&I::GetPHB), SlotOf(&I::GetPHB_CL), SlotOf(&I::GetJXTB), SlotOf(&I::GetJXTB_CL),
                       SlotOf(&I::GetFDJ), SlotOf(&I::GetSDJ), SlotOf(&I::GetDDJ), SlotOf(&I::GetSSL),
                       SlotOf(&I::GetSSLGX), SlotOf(&I::LastError)},
                      3);
}

TEST(ExchangeAbi, ProviderSlots) {
    using I = IDataProvider;
    EXPECT_EQ(SlotOf(&I::AddRef), 1);
    // The 30 entries fill slots 3 to 32. The two reserved methods must stay, since removing them
    // would move GetJBXX from slot 5 to slot 3 and the rest with it.
    ExpectConsecutive({SlotOf(&I::Reserved1), SlotOf(&I::Reserved2), SlotOf(&I::GetJBXX), SlotOf(&I::GetJZBF),
                       SlotOf(&I::GetJZBF_DEHL), SlotOf(&I::GetJZBF_DEQF), SlotOf(&I::GetJDBF),
                       SlotOf(&I::GetJDBF_DEHL), SlotOf(&I::GetJDBF_DEQF), SlotOf(&I::GetJSBF),
                       SlotOf(&I::GetJSBF_DEHL), SlotOf(&I::GetJSBF_DEQF), SlotOf(&I::GetCSXM),
                       SlotOf(&I::GetCSXM_DEHL), SlotOf(&I::GetCSXM_DEQF), SlotOf(&I::GetQTXM), SlotOf(&I::GetLXXM),
                       SlotOf(&I::GetGCHZ), SlotOf(&I::GetZYCL), SlotOf(&I::GetCJHZ), SlotOf(&I::GetJGCL),
                       SlotOf(&I::GetJGJX), SlotOf(&I::GetPHB), SlotOf(&I::GetJXTB), SlotOf(&I::GetFDJ),
                       SlotOf(&I::GetSDJ), SlotOf(&I::GetDDJ), SlotOf(&I::GetSSL), SlotOf(&I::GetSSLGX),
                       SlotOf(&I::LastError)},
                      3);
}

TEST(ExchangeAbi, PushAndDataSetSlots) {
    EXPECT_EQ(SlotOf(&IDataPush::QueryInterface), 0);
    EXPECT_EQ(SlotOf(&IDataPush::GetProvider), 3);
    EXPECT_EQ(SlotOf(&IDataPush::LastError), 4);
    using D = IDataSet;
    // Thirteen methods fill slots 0 to 12, so SetText ends in slot 12, in line with the raw value
    // checked in the first test.
    ExpectConsecutive({SlotOf(&D::IsActive), SlotOf(&D::FieldCount), SlotOf(&D::FieldName), SlotOf(&D::FieldType),
                       SlotOf(&D::FindField), SlotOf(&D::Append), SlotOf(&D::Post), SlotOf(&D::Cancel),
                       SlotOf(&D::SetNull), SlotOf(&D::SetInt), SlotOf(&D::SetFloat), SlotOf(&D::SetBool),
                       SlotOf(&D::SetText)},
                      0);
}

// QueryInterface compares these values, so both sides must hold the same ones. The expected text
// also fixes the form of GuidToString: upper case, in braces.
TEST(ExchangeAbi, InterfaceIdentities) {
    EXPECT_EQ(GuidToString(IID_I_Exterior), "{984600C9-57BF-4558-BFCE-94D9172FAC58}");
    EXPECT_EQ(GuidToString(IID_IDataProvider), "{E1EF735D-C2D6-4881-ABA5-B1487090D25E}");
    EXPECT_EQ(GuidToString(IID_IDataPush), "{C65FE447-722B-4089-B503-1E1403A05FFA}");
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}
