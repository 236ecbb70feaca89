// The attribute framework: when a value counts as a change, rollback on a refusing range or
// hook, the error detail each refusal carries, the registry's keys and typed views, and the
// two FIFO ranges.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fpga/attributes/Attribute.h"
#include "fpga/attributes/AttributeRegistry.h"
#include "fpga/attributes/EnumRange.h"
#include "fpga/attributes/NotSettable.h"
#include "fpga/fifo/FifoPropertyManager.h"
#include "fpga/fifo/FifoRanges.h"
#include "fpga/fifo/FifoTestSupport.h"

namespace {

using kxfifotest::codeOf;
using kxfifotest::detailOf;

// Counts its hooks; the after-set hook can be made to refuse.
class CountingSetter : public atat::Setter<unsigned int> {
 public:
  // Counts each hook call so a test can tell which paths run the hooks.
  void beforeSet(iattr::AttributeInterface<unsigned int>&) override { ++beforeSets; }
  void beforeReset(iattr::AttributeInterface<unsigned int>&) override { ++beforeResets; }
  void afterSet(iattr::AttributeInterface<unsigned int>& a) override {
    ++afterSets;
    // Refuses only after the value was applied, which makes the attribute roll back.
    if (refuseAfterSet) atat::raiseForAttribute(-1234, &atat::kSiteNotSettableAfterSet, a.getId(), "");
  }
  void afterReset(iattr::AttributeInterface<unsigned int>&) override { ++afterResets; }
  int beforeSets = 0, beforeResets = 0, afterSets = 0, afterResets = 0;
  bool refuseAfterSet = false;
};

TEST(Attribute, WhatCountsAsAChange) {
  CountingSetter setter;
  atat::Attribute<unsigned int> a(7, nullptr, false, 10, &atat::gNullRange<unsigned int>,
                                  &atat::gNullGetter<unsigned int>, &setter);
  iattr::PublicAPIAttributeInterface<unsigned int>& view = a;
  // A null channel name reads back as the empty string.
  EXPECT_STREQ(a.getChannelName(), "");
  // The default set through the public view is a change: the author is now the caller.
  view.set(10);
  EXPECT_TRUE(a.isSetThroughApi());
  EXPECT_TRUE(a.isDirty());
  // Cleared by hand so that the next set shows on its own whether it counts as a change.
  a.setDirty(false);
  // The same value by the same author changes nothing, but the hooks still run.
  view.set(10);
  EXPECT_FALSE(a.isDirty());
  // Both sets ran both hooks, although only the first one was a change.
  EXPECT_EQ(setter.beforeSets, 2);
  EXPECT_EQ(setter.afterSets, 2);
  // Set internally: another author, so a change without hooks.
  a.setDesired(10);
  EXPECT_TRUE(a.isSetInternally());
  EXPECT_TRUE(a.isDirty());
  // setDesired bypasses the setter, so the before-set count stays at 2.
  EXPECT_EQ(setter.beforeSets, 2);
  // A reset back to the default by its own author: a change; a second one is not.
  a.reset();
  // The reset hands the authorship back to the default.
  EXPECT_EQ(a.getAuthorship(), iattr::kDefault);
  a.setDirty(false);
  a.reset();
  EXPECT_FALSE(a.isDirty());
  // Both resets ran both hooks, although only the first one was a change.
  EXPECT_EQ(setter.beforeResets, 2);
  EXPECT_EQ(setter.afterResets, 2);
  // setCoerced stores the effective value only.
  a.setCoerced(99);
  EXPECT_EQ(view.get(), 99u);
  // The requested value is still 10, and storing only the effective value leaves the dirty flag
  // clear.
  EXPECT_EQ(view.getRequested(), 10u);
  EXPECT_FALSE(a.isDirty());
}

TEST(Attribute, ARefusedValueRollsBackAndLeavesTheAttributeDirty) {
  CountingSetter setter;
  atat::Attribute<unsigned int> a(4, nullptr, false, 10, &atat::gNullRange<unsigned int>,
                                  &atat::gNullGetter<unsigned int>, &setter);
  // Makes 20 the desired and effective value, with the API as author, so the rollback has a
  // non-default state to return to.
  a.apiSet(20);
  a.setDirty(false);
  setter.refuseAfterSet = true;
  // The after-set hook threw, so 30 was already applied and is then undone.
  EXPECT_EQ(codeOf([&] { a.apiSet(30); }), -1234);
  EXPECT_EQ(a.getDesired(), 20u);
  EXPECT_EQ(a.getCoerced(), 20u);
  EXPECT_TRUE(a.isSetThroughApi());
  // The value is back at 20, but the attribute stays dirty.
  EXPECT_TRUE(a.isDirty());

  // A refusing range: the detail holds the range's entries, then the attribute's identity.
  atat::EnumRange<kxzel::FifoBufferType> range(5, -52005, {kxzel::kUserBuffer, kxzel::kAllocatedBuffer});
  atat::Attribute<kxzel::FifoBufferType> type(5, "Chan", false, kxzel::kAllocatedBuffer, &range);
  // The int view lets values be passed that are not members of the enumeration.
  iattr::PublicAPIAttributeInterface<int>& view = type;
  // Neither 0 nor 3 is in the range, whose detail lists the possible values as [1,2].
  for (const int bad : {0, 3}) {
    SCOPED_TRACE(bad);
    const std::string detail = detailOf([&] { view.set(bad); });
    // The refused value leaves the default value and its default authorship in place.
    EXPECT_EQ(type.getDesired(), kxzel::kAllocatedBuffer);
    EXPECT_EQ(type.getAuthorship(), iattr::kDefault);
    EXPECT_TRUE(type.isDirty());
    const std::string value_type = R"("value_type":{"type":"enum","id":5,"value_type":"int32_t"})";
    // The whole ordered list is matched as one substring, so the order must be: requested value,
    // possible values, attribute id, channel name.
    const std::string ordered =
        R"("ordered_data":[{"type":"usage","usage":"kUsageTypeRequestedValue","value":)" +
        std::to_string(bad) + "," + value_type +
        R"(},{"type":"usage","usage":"kUsageTypePossibleValues","value":[1,2],)" + value_type +
        R"(},{"type":"usage","usage":"kUsageTypeAttributeIdentifier","value":5,"value_type":"uint32_t"},)" +
        R"({"type":"usage","usage":"kUsageTypeChannelName","value":"Chan","value_type":"string"}])";
    EXPECT_NE(detail.find(ordered), std::string::npos) << detail;
    EXPECT_NE(detail.find(R"("file":"EnumRange.h","line":165)"), std::string::npos) << detail;
    EXPECT_NE(detail.find(R"("translator":"mxlator_kx7402HAL")"), std::string::npos) << detail;
    // Runs the call again to read its code; the refused value rolls back the same way a second
    // time.
    EXPECT_EQ(codeOf([&] { view.set(bad); }), -52005);
  }
  // 2 is in the range, so it is stored, and it reads back as kUserBuffer.
  view.set(2);
  EXPECT_EQ(type.getCoerced(), kxzel::kUserBuffer);
}

TEST(Attribute, NotSettableRefusesPublicSetsBeforeAnythingChangesButResets) {
  atat::NotSettable<unsigned long> refuse(-63193);
  atat::Attribute<unsigned long> a(8, nullptr, false, 0, &atat::gNullRange<unsigned long>,
                                   &atat::gNullGetter<unsigned long>, &refuse);
  // The detail holds only the attribute id: with a null channel name there is no channel-name
  // entry, unlike "Chan" above.
  const std::string detail = detailOf([&] { a.apiSet(5); });
  EXPECT_NE(detail.find(R"("file":"NotSettable.h","line":62)"), std::string::npos) << detail;
  EXPECT_NE(
      detail.find(
          R"([{"type":"usage","usage":"kUsageTypeAttributeIdentifier","value":8,"value_type":"uint32_t"}])"),
      std::string::npos)
      << detail;
  EXPECT_EQ(codeOf([&] { a.apiSet(5); }), -63193);
  // The refusal comes before the value changes, so unlike an after-set refusal the attribute is
  // not left dirty.
  EXPECT_EQ(a.getDesired(), 0u);
  EXPECT_FALSE(a.isDirty());
  // Internal sets and resets bypass NotSettable, so the reset brings back the default 0.
  a.setDesired(3);
  a.reset();
  EXPECT_EQ(a.getDesired(), 0u);
}

// RangePowerOf2 rounds up to the next power of two: 0 becomes 1, 1000 becomes 1024 and 1025
// becomes 2048; 2^31 stays and anything above it becomes 0.
TEST(AttributeRanges, PowerOfTwoAndNuma) {
  const kxzel::RangePowerOf2 power;
  const std::pair<unsigned, unsigned> powers[] = {
      {0, 1},          {1, 1}, {3, 4}, {4, 4}, {1000, 1024}, {1025, 2048}, {2147483648u, 2147483648u},
      {2147483649u, 0}};
  for (const auto& p : powers) EXPECT_EQ(power.coerce(p.first), p.second) << p.first;
  // RangeNuma(1) keeps nodes 0 and 1 and turns any other value, negative or above 1, into -1.
  const kxzel::RangeNuma numa(1);
  const std::pair<int, int> nodes[] = {{-5, -1}, {-1, -1}, {0, 0}, {1, 1}, {2, -1}};
  for (const auto& n : nodes) EXPECT_EQ(numa.coerce(n.first), n.second) << n.first;
  // With -1 even node 0 becomes -1.
  const kxzel::RangeNuma none(-1);
  EXPECT_EQ(none.coerce(0), -1);
}

TEST(AttributeRegistry, KeysIgnoreCaseAndNullIsTheEmptyName) {
  // The codes it throws: -63196 when find matches nothing, -63087 for a typed view of the wrong
  // type, and -52003 for a duplicate add.
  atat::AttributeRegistry registry(-63196, -63087, -52003);
  atat::Attribute<unsigned int> size(3, nullptr, true, 1);
  atat::Attribute<unsigned int> named(3, "Chan", false, 2);
  atat::Attribute<kxzel::FlowControlType> flow(7, "", false, kxzel::kFlowControlBounded);
  // The order of adding does not matter to find.
  registry.add(flow);
  registry.add(named);
  registry.add(size);
  // Names are compared ignoring case.
  EXPECT_EQ(&registry.find(3, "chan"), static_cast<iattr::AttributeBaseInterface*>(&named));
  EXPECT_EQ(&registry.find(3, "CHAN"), static_cast<iattr::AttributeBaseInterface*>(&named));
  // The empty name finds the attribute added with a null name.
  EXPECT_EQ(&registry.find(3, ""), static_cast<iattr::AttributeBaseInterface*>(&size));
  EXPECT_EQ(registry.getPublicAttribute<unsigned int>(3, nullptr).get(), 1u);
  // The enumeration attribute is read through an int view.
  EXPECT_EQ(registry.getPublicAttribute<int>(7, nullptr).get(), 2);

  // Adding the same id and name again: an internal error with a comment, nothing inserted.
  atat::Attribute<unsigned int> again(3, nullptr, false, 9);
  const std::string detail = detailOf([&] { registry.add(again); });
  EXPECT_NE(detail.find(R"("file":"AttributeRegistry.cpp","line":37)"), std::string::npos) << detail;
  EXPECT_NE(
      detail.find(
          R"("value":3,"value_type":"uint32_t"},{"type":"comment","comment":"The attribute id was already added to the attribute registry."}])"),
      std::string::npos)
      << detail;
  EXPECT_EQ(codeOf([&] { registry.add(again); }), -52003);
  // "CHAN" clashes with "Chan" ignoring case, so this is also a duplicate.
  atat::Attribute<unsigned int> sameName(3, "CHAN", false, 9);
  EXPECT_EQ(codeOf([&] { registry.add(sameName); }), -52003);
  // The refused adds inserted nothing, so the null name still finds the first attribute.
  EXPECT_EQ(&registry.find(3, nullptr), static_cast<iattr::AttributeBaseInterface*>(&size));

  struct Case {
    const char* what;
    int32_t code;
    const char* site;
    std::function<void()> call;
  };
  // Both lookup misses throw from one site and both type mismatches from another; "no attribute is
  // long" asks for a type that no registered attribute has.
  const Case cases[] = {
      {"missing id", -63196, R"("file":"AttributeRegistry.cpp","line":78)",
       [&] { registry.find(4, nullptr); }},
      {"missing name", -63196, R"("file":"AttributeRegistry.cpp","line":78)",
       [&] { registry.find(3, "other"); }},
      {"enumeration as unsigned", -63087, R"("file":"AttributeRegistry.h","line":104)",
       [&] { registry.getPublicAttribute<unsigned int>(7, nullptr); }},
      {"no attribute is long", -63087, R"("file":"AttributeRegistry.h","line":104)",
       [&] { registry.getPublicAttribute<long>(3, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(codeOf(c.call), c.code);
    // detailOf runs the call again only to print the detail when the check fails.
    EXPECT_NE(detailOf(c.call).find(c.site), std::string::npos) << detailOf(c.call);
  }

  // The registry is dirty once any attribute in it is, so one API set on a member makes it dirty
  // again.
  registry.setDirty(false);
  EXPECT_FALSE(registry.isDirty());
  size.apiSet(5);
  EXPECT_TRUE(registry.isDirty());
}

}  // namespace
