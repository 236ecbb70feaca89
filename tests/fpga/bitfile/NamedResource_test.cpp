// Identifiers, element sizes, address resolution and name matching of the named records.
#include <gtest/gtest.h>

#include <vector>

#include "fpga/bitfile/NamedResource.h"
#include "fpga/bitfile/BitfileFixture.h"

namespace {

using kxzel::ElementType;
using kxzel::FifoDescriptor;
using kxzel::NamedFifo;
using kxzel::NamedRegister;
using kxzel::RegisterDescriptor;
using kxzel::Type;

NamedFifo fifo(uint8_t implementation, const Type& type) {
  return NamedFifo("Fifo", FifoDescriptor(1, implementation, type), 4, 64, true, "tag");
}

// Each case gives a register identifier computed as base plus offset in 32 bits, with bit 31 set
// when the register may time out. For example, 0x8000 + 0x10 = 0x8010, and adding the timeout bit
// gives 0x80008010. The sum 0xFFFFFFF0 + 0x20 wraps to 0x10.
TEST(NamedResource, RegisterIdentifier) {
  struct Case {
    uint32_t base, offset;
    bool mayTimeout;
    uint32_t identifier;
  };
  for (const Case& c : std::vector<Case>{{0x8000, 0x10, false, 0x8010},
                                         {0x8000, 0x10, true, 0x80008010},
                                         {0xFFFFFFF0, 0x20, false, 0x10}}) {
    const NamedRegister reg("R", RegisterDescriptor(0, 1, kxzel::TypeU32::get()), c.base, c.offset, c.mayTimeout);
    EXPECT_EQ(reg.getIdentifier(), c.identifier);
    // The same answer through the name's base.
    EXPECT_EQ(static_cast<const kxzel::NamedResource&>(reg).getIdentifier(), c.identifier);
  }
  // A FIFO's identifier is the number passed after its descriptor, which is 4 in the helper.
  EXPECT_EQ(fifo(0, kxzel::TypeU8::get()).getIdentifier(), 4u);
}

TEST(NamedResource, ElementSize) {
  struct Case {
    Type type;
    int32_t code;
    uint32_t size;
  };
  // The 16-bit type takes 2 bytes and the composite takes its second figure, 12. A default Type
  // and an empty composite both throw -52003.
  for (const Case& c : std::vector<Case>{{Type(ElementType::FixedPoint, 24, 4, true, 8), 0, 8},
                                         {kxzel::TypeU16::get(), 0, 2},
                                         {kxzel::Composite(96, 12), 0, 12},
                                         {Type(), -52003, 0},
                                         {kxzel::Composite(0, 0), -52003, 0}}) {
    // Starting at 0 shows that the throwing cases never assign a size.
    uint32_t size = 0;
    // thrownCode gives 0 when nothing is thrown, which is what the successful cases expect.
    EXPECT_EQ(kxfpgatest::thrownCode([&] { size = fifo(0, c.type).getElementSize(); }), c.code);
    EXPECT_EQ(size, c.size);
  }
}

TEST(NamedResource, AddressResolution) {
  struct Case {
    uint8_t implementation;
    int32_t base, window;
    bool resolved;
  };
  // Implementation 2 is resolved only when both the base and the write window are set.
  // Implementations 0 and 3 need only the base. Implementation 1 with a base of -1 stays
  // unresolved.
  for (const Case& c : std::vector<Case>{{2, 0x40, -1, false},
                                         {2, 0x40, 0x80, true},
                                         {2, -1, 0x80, false},
                                         {0, 0x40, -1, true},
                                         {3, 0x40, -1, true},
                                         {1, -1, 0x80, false}}) {
    NamedFifo f = fifo(c.implementation, kxzel::TypeU8::get());
    // Every FIFO from the helper starts unresolved, whatever its implementation.
    EXPECT_FALSE(f.isAddressResolved());
    f.setBaseAddress(c.base);
    f.setWriteWindowAddress(c.window);
    // The implementation is cast to int so the stream prints a number rather than a character.
    EXPECT_EQ(f.isAddressResolved(), c.resolved) << int(c.implementation) << " " << c.base << " " << c.window;
  }
}

TEST(NamedResource, NamesMatchExactly) {
  const NamedFifo f = fifo(0, kxzel::TypeU8::get());
  EXPECT_TRUE(f.matchesName("Fifo"));
  // Matching is exact: case counts, no trimming is done, prefixes do not match, and an empty name
  // does not match.
  for (const char* other : {"fifo", "Fifo ", "Fif", ""}) EXPECT_FALSE(f.matchesName(other)) << other;
  // Copies carry every member, texts included.
  NamedFifo copy = f;
  // Changing the copy's tag leaves the original's write-window tag empty, so the two hold separate
  // texts.
  copy.setWriteWindowAddressTag("w");
  EXPECT_EQ(copy.getBaseAddressTag(), "tag");
  EXPECT_EQ(f.getWriteWindowAddressTag(), "");
}

}  // namespace
