// The list-mode proxy over the baseband stand-in: both bases, one library call per traits
// question, missing entries, out-values the library leaves alone, deletion through the second
// base; its null object and the factory getter that chooses between them. Built a second time
// over a library without listmode_generateListEvent (KXTEST_NO_LISTEVENT).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "BasebandProxyFixture.h"
#include "system/SystemTestSupport.h"
#include "system/proxies/ListModeHALNull.h"
#include "system/proxies/ListModeHALProxy.h"

using listmodehal::ListCompilerHALInterface;
using listmodehal::ListEngineHALInterface;
using listmodehal::ListModeHALInterface;
using listmodehal::ListModeHALProxy;
using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::tableWithout;
using systest::thrownDetail;
using Table = listmodehaldynlib::ListModeHAL;

namespace {

constexpr uint32_t kListModeKind = 22;

class ListModeProxy : public systest::BasebandProxyFixture {
 protected:
  std::unique_ptr<ListModeHALProxy> open(Table* table = nullptr) {
    return std::make_unique<ListModeHALProxy>(table != nullptr ? table : &resources_->listmode.table, "{}",
                                              context(kListModeKind));
  }
};

#ifdef KXTEST_NO_LISTEVENT

// A real library without listmode_generateListEvent: the proxy is made, that operation alone
// fails without reaching the library, and the rest of a compile still works.
TEST_F(ListModeProxy, LibraryWithoutListEventFailsOnlyThatOperation) {
  ASSERT_FALSE(resources_->listmode.table.has_listmode_generateListEvent());
  auto proxy = open();
  ListCompilerHALInterface& compiler = *proxy;
  const uint32_t ticket = compiler.createConfigurationList();
  compiler.startCommitSnooping(ticket);
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { compiler.generateListEvent(ticket, 1); }),
                       "\"error_constant\":\"kxapalerr_resourceNotFound\",\"file\":\"ListModeHALProxy\""));
  compiler.waitForListTrigger(ticket, 2);
  compiler.readyForListTrigger(ticket, 3);
  compiler.stopCommitSnooping(ticket);
  EXPECT_EQ(sim_->callsOf("listmode_generateListEvent"), 0u);
  uint64_t count = 0;
  compiler.debugGetConfigurationList(ticket, nullptr, &count);
  EXPECT_EQ(count, 2u) << "the trigger words alone";
}

#else

// Fills a stretch of the stack below the caller with a pattern, so that a proxy reading a
// local it never set sees non-zero leftovers rather than lucky zeros.
__attribute__((noinline)) void dirtyStack() {
  volatile unsigned char junk[8192];
  for (auto& b : junk) b = 0xA5;
}

// A compile recorded through the second base, deployed and played through the object: the
// stand-in's words show every value crossed at its width and in its place.
TEST_F(ListModeProxy, CompileThroughSecondBaseReachesTheLibraryUnchanged) {
  auto proxy = open();
  ListCompilerHALInterface& compiler = *proxy;
  ListEngineHALInterface& engine = *proxy;
  const uint32_t ticket = compiler.createConfigurationList();
  EXPECT_EQ(ticket, 0u);
  EXPECT_EQ(compiler.createConfigurationList(), 1u);
  compiler.startCommitSnooping(ticket);
  compiler.setListStepUnderCompile(ticket, 0x100000007ull);
  compiler.commit();
  compiler.generateListEvent(ticket, 200);
  compiler.waitForListTrigger(ticket, 3);
  compiler.readyForListTrigger(ticket, 4);
  compiler.stopCommitSnooping(ticket);
  uint64_t words[8] = {};
  uint64_t count = 8;
  compiler.debugGetConfigurationList(ticket, words, &count);
  EXPECT_EQ(count, 8u) << "a large enough buffer keeps its capacity";
  const std::vector<uint64_t> expected = {0xC000000000000007ull, 0xE1000000000000C8ull, 0xE200000000000003ull,
                                          0xE300000000000004ull};
  EXPECT_EQ(std::vector<uint64_t>(words, words + 4), expected);

  const uint64_t replaced[] = {1, 2, 3};
  compiler.debugSetConfigurationList(1, replaced, 3);
  const listmodehal::ListModeSettings settings{0x11, 0x22};
  compiler.deployListSettings(&settings);
  compiler.deployList(1);
  engine.initiate();
  sim_->setListModeProgress(9, 4, 1, 1);
  EXPECT_EQ(engine.readStepInProgress(), 9u);
  EXPECT_EQ(engine.readIterationInProgress(), 4u);
  EXPECT_TRUE(engine.readListIsDone());
  EXPECT_TRUE(engine.readIsFifoUnderflow());
  engine.abort();
  compiler.sendMessage(7, 0xFFFFFFFFu);
  compiler.sendExternalDeviceListCompileControlMessage(-3);
  const int32_t none = 0;
  compiler.deployCompositeListModeScheme(&none);
  compiler.deleteConfigurationList(ticket);

  const std::vector<std::string> lines = sim_->lines();
  auto has = [&](const std::string& part) {
    for (const std::string& line : lines)
      if (contains(line, part)) return true;
    return false;
  };
  for (const char* part : {", u32:0, u64:4294967303) -> 0", ", u32:0, u8:200) -> 0",
                           ", u32:1, p:", ", u32:7, u32:4294967295) -> 0", ", i32:-3) -> 0"})
    EXPECT_TRUE(has(part)) << part;
}

// Each operation tests its own entry: without it, -52006 from that operation's own site and no
// call into the library; a proxy cannot be made without the open or the close.
TEST_F(ListModeProxy, MissingEntryFailsOnlyItsOperation) {
  uint64_t u64 = 0;
  uint32_t u32 = 0;
  struct Row {
    size_t entry;
    std::function<void(ListModeHALInterface&)> call;
  } rows[] = {
      {Table::k_listmode_initiate, [](ListModeHALInterface& o) { o.initiate(); }},
      {Table::k_listmode_abort, [](ListModeHALInterface& o) { o.abort(); }},
      {Table::k_listmode_readStepInProgress, [](ListModeHALInterface& o) { o.readStepInProgress(); }},
      {Table::k_listmode_readIterationInProgress,
       [](ListModeHALInterface& o) { o.readIterationInProgress(); }},
      {Table::k_listmode_readListIsDone, [](ListModeHALInterface& o) { o.readListIsDone(); }},
      {Table::k_listmode_readIsFifoUnderflow, [](ListModeHALInterface& o) { o.readIsFifoUnderflow(); }},
      {Table::k_listmode_readDeviceStatus,
       [&](ListModeHALInterface& o) { o.readDeviceStatus(&u32, &u64, &u64); }},
      {Table::k_listmode_getTraits, [](ListCompilerHALInterface& c) { c.isPresent(); }},
      {Table::k_listmode_getTraits, [](ListCompilerHALInterface& c) { c.getTraitsWord(); }},
      {Table::k_listmode_createConfigurationList,
       [](ListCompilerHALInterface& c) { c.createConfigurationList(); }},
      {Table::k_listmode_startCommitSnooping, [](ListCompilerHALInterface& c) { c.startCommitSnooping(0); }},
      {Table::k_listmode_generateListEvent, [](ListCompilerHALInterface& c) { c.generateListEvent(0, 1); }},
      {Table::k_listmode_waitForListTrigger, [](ListCompilerHALInterface& c) { c.waitForListTrigger(0, 1); }},
      {Table::k_listmode_readyForListTrigger,
       [](ListCompilerHALInterface& c) { c.readyForListTrigger(0, 1); }},
      {Table::k_listmode_setListStepUnderCompile,
       [](ListCompilerHALInterface& c) { c.setListStepUnderCompile(0, 1); }},
      {Table::k_listmode_stopCommitSnooping, [](ListCompilerHALInterface& c) { c.stopCommitSnooping(0); }},
      {Table::k_listmode_deployList, [](ListCompilerHALInterface& c) { c.deployList(0); }},
      {Table::k_listmode_commit, [](ListCompilerHALInterface& c) { c.commit(); }},
      {Table::k_listmode_deployListSettings,
       [](ListCompilerHALInterface& c) { c.deployListSettings(nullptr); }},
      {Table::k_listmode_deleteConfigurationList,
       [](ListCompilerHALInterface& c) { c.deleteConfigurationList(0); }},
      {Table::k_listmode_debugGetConfigurationList,
       [&](ListCompilerHALInterface& c) { c.debugGetConfigurationList(0, nullptr, &u64); }},
      {Table::k_listmode_debugSetConfigurationList,
       [](ListCompilerHALInterface& c) { c.debugSetConfigurationList(0, nullptr, 0); }},
      {Table::k_listmode_deployCompositeListModeScheme,
       [](ListCompilerHALInterface& c) { c.deployCompositeListModeScheme(nullptr); }},
      {Table::k_listmode_sendMessage, [](ListCompilerHALInterface& c) { c.sendMessage(0, 0); }},
      {Table::k_listmode_sendExternalDeviceListCompileControlMessage,
       [](ListCompilerHALInterface& c) { c.sendExternalDeviceListCompileControlMessage(0); }},
  };
  std::set<std::string> sites;
  for (const Row& row : rows) {
    const char* function = Table::kNames[row.entry];
    SCOPED_TRACE(function);
    auto table = tableWithout(resources_->listmode.table, row.entry);
    auto proxy = open(table.get());
    const std::string detail = thrownDetail(-52006, [&] { row.call(*proxy); });
    EXPECT_TRUE(
        contains(detail, "\"error_constant\":\"kxapalerr_resourceNotFound\",\"file\":\"ListModeHALProxy\""))
        << detail;
    sites.insert(detail.substr(detail.find("\"line\":")));
    EXPECT_EQ(sim_->callsOf(function), 0u);
  }
  EXPECT_EQ(sites.size(), std::size(rows)) << "every operation has its own site";

  for (size_t entry : {size_t{Table::k_listmode_open}, size_t{Table::k_listmode_close}}) {
    auto table = tableWithout(resources_->listmode.table, entry);
    thrownDetail(-52006, [&] { open(table.get()); });
  }
  EXPECT_EQ(sim_->callsOf("listmode_open"), std::size(rows)) << "never asked to open without both entries";
}

// isPresent and getTraitsWord ask the library each time, once, through either base, and read
// only what it wrote: a record it leaves alone reads as absent with a zero word.
TEST_F(ListModeProxy, TraitsComeFromOneCallEachTime) {
  struct Row {
    uint64_t word;
    int32_t present;
    int32_t fills;
    bool isPresent;
    uint64_t traitsWord;
  } rows[] = {
      {0x123456789ull, 1, 1, true, 0x123456789ull},
      {0xFFFFFFFFFFFFFFFFull, 0, 1, false, 0xFFFFFFFFFFFFFFFFull},
      {0x123456789ull, 1, 0, false, 0},
  };
  auto proxy = open();
  ListModeHALInterface& object = *proxy;
  ListCompilerHALInterface& compiler = *proxy;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fills ? "filled" : "left alone");
    sim_->setListModeTraits(row.word, row.present, row.fills);
    const uint32_t before = sim_->callsOf("listmode_getTraits");
    dirtyStack();
    EXPECT_EQ(compiler.isPresent(), row.isPresent);
    EXPECT_EQ(sim_->callsOf("listmode_getTraits"), before + 1);
    dirtyStack();
    EXPECT_EQ(object.isPresent(), row.isPresent);
    EXPECT_EQ(sim_->callsOf("listmode_getTraits"), before + 2);
    dirtyStack();
    EXPECT_EQ(compiler.getTraitsWord(), row.traitsWord);
    EXPECT_EQ(sim_->callsOf("listmode_getTraits"), before + 3);
  }
}

extern "C" int32_t silentStep(void*, uint64_t*) { return 0; }
extern "C" int32_t silentFlag(void*, bool*) { return 0; }
extern "C" int32_t silentTicket(void*, uint32_t*) { return 0; }

// Out-values: a library that succeeds without writing gives 0 or false; a warning is dropped
// and what was written is returned; an error carries the operation's "retCode" site.
TEST_F(ListModeProxy, OutValuesFollowTheLibrarysResult) {
  auto table = tableWithout(resources_->listmode.table);
  table->entries()[Table::k_listmode_readStepInProgress] = reinterpret_cast<void*>(&silentStep);
  table->entries()[Table::k_listmode_readIterationInProgress] = reinterpret_cast<void*>(&silentStep);
  table->entries()[Table::k_listmode_readListIsDone] = reinterpret_cast<void*>(&silentFlag);
  table->entries()[Table::k_listmode_readIsFifoUnderflow] = reinterpret_cast<void*>(&silentFlag);
  table->entries()[Table::k_listmode_createConfigurationList] = reinterpret_cast<void*>(&silentTicket);
  {
    auto silent = open(table.get());
    struct Row {
      const char* what;
      std::function<uint64_t()> read;
    } rows[] = {
        {"step", [&] { return silent->readStepInProgress(); }},
        {"iteration", [&] { return silent->readIterationInProgress(); }},
        {"done", [&] { return uint64_t{silent->readListIsDone()}; }},
        {"underflow", [&] { return uint64_t{silent->readIsFifoUnderflow()}; }},
        {"ticket",
         [&] { return uint64_t{static_cast<ListCompilerHALInterface&>(*silent).createConfigurationList()}; }},
    };
    for (const Row& row : rows) {
      dirtyStack();
      EXPECT_EQ(row.read(), 0u) << row.what;
    }
  }

  auto proxy = open();
  sim_->setListModeProgress(5, 6, 1, 0);
  sim_->program("listmode_readStepInProgress", 12, 0, 1, nullptr, nullptr);
  EXPECT_EQ(proxy->readStepInProgress(), 5u) << "warning dropped, value kept";
  sim_->program("listmode_readIterationInProgress", -50, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-50, [&] { proxy->readIterationInProgress(); }),
                       "\"error_constant\":\"retCode\",\"file\":\"ListModeHALProxy\""));
  // The stand-in's own refusals arrive as the same exceptions: a ticket that is not snooped, a
  // second snoop, a short debug buffer (the needed count written back), a ticket out of turn.
  ListCompilerHALInterface& compiler = *proxy;
  sim_->setListModeNextTicket(41);
  const uint32_t ticket = compiler.createConfigurationList();
  EXPECT_EQ(ticket, 41u);
  thrownDetail(-52005, [&] { compiler.generateListEvent(ticket, 1); });
  compiler.startCommitSnooping(ticket);
  thrownDetail(-52005, [&] { compiler.startCommitSnooping(ticket); });
  thrownDetail(-52031, [&] { compiler.deleteConfigurationList(ticket); });
  compiler.commit();
  compiler.commit();
  compiler.stopCommitSnooping(ticket);
  uint64_t word = 0;
  uint64_t count = 1;
  thrownDetail(-52019, [&] { compiler.debugGetConfigurationList(ticket, &word, &count); });
  EXPECT_EQ(count, 2u);
  thrownDetail(-52006, [&] { compiler.deployList(ticket + 1); });
}

// Deleting through the second base frees the whole object (the sanitizers watch) and closes
// the library's session exactly once.
TEST_F(ListModeProxy, DeletionThroughSecondBaseClosesOnce) {
  ListCompilerHALInterface* compiler = open().release();
  EXPECT_EQ(sim_->openHandles("listmode_"), 1u);
  delete compiler;
  EXPECT_EQ(sim_->callsOf("listmode_close"), 1u);
  EXPECT_EQ(sim_->openHandles("listmode_"), 0u);
}

// The null object answers the same through both bases; a simulated factory hands it out, a
// loaded one a proxy opened once on its library's context 22.
TEST_F(ListModeProxy, FactoryHandsOutNullObjectOrProxy) {
  ResourceFactory::Config simulated;
  simulated.simulated = true;
  sim_->clearJournal();
  {
    ResourceFactory factory(simulated);
    ListModeHALInterface* object = factory.getListModeHAL();
    ASSERT_EQ(typeid(*object), typeid(listmodehal::ListModeHALNull));
    ListCompilerHALInterface& compiler = *object;
    EXPECT_TRUE(compiler.isPresent());
    EXPECT_TRUE(object->isPresent());
    EXPECT_EQ(compiler.getTraitsWord(), 0x00000000FFFFFFFFull);
    EXPECT_EQ(compiler.createConfigurationList(), 0u);
    EXPECT_TRUE(object->readListIsDone());
    EXPECT_FALSE(object->readIsFifoUnderflow());
    EXPECT_EQ(object->readStepInProgress() + object->readIterationInProgress(), 0u);
    EXPECT_NO_THROW(compiler.deployCompositeListModeScheme(nullptr));
  }
  EXPECT_EQ(sim_->callCount(), 0u);

  ResourceFactory::Config real;
  real.libraryFileName = "libkx6906hal.so";
  real.resourceName = "{\"r\":1}";
  real.deviceContext = "ai/0";
  {
    ResourceFactory factory(real);
    ListModeHALInterface* object = factory.getListModeHAL();
    EXPECT_NE(dynamic_cast<ListModeHALProxy*>(object), nullptr);
    EXPECT_EQ(factory.getListModeHAL(), object);
    const std::vector<kxmodsim_Call> opens = sim_->callsNamed("listmode_open");
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_STREQ(opens[0].args[0].text, "{\"r\":1}");
    EXPECT_EQ(opens[0].args[1].value, reinterpret_cast<uintptr_t>(sim_->context(kListModeKind, 0)));
  }
  EXPECT_EQ(sim_->callsOf("listmode_close"), 1u);
}

#endif

}  // namespace
