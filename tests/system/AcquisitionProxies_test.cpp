// The acquisition, streaming, synchronization, fusion and fetch proxies over the baseband
// stand-in, their null objects and the factory getters that choose between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "BasebandProxyFixture.h"
#include "system/SystemTestSupport.h"
#include "system/composition/AJELClient.h"
#include "system/proxies/DeviceHALProxy.h"
#include "system/proxies/FetchHALProxy.h"
#include "system/proxies/FusionHALProxy.h"
#include "system/proxies/MRAHALProxy.h"
#include "system/proxies/MeshSyncHALProxy.h"
#include "system/proxies/P2PHALProxy.h"

using rfvrkresources::ResourceFactory;
using systest::contains;
using systest::siteText;
using systest::tableWithout;
using systest::thrownDetail;

namespace {

class AcquisitionProxies : public systest::BasebandProxyFixture {};

// The slot no export serves always fails; a missing entry fails only its own slot; both bases
// reach one object, which closes its session once.
TEST_F(AcquisitionProxies, AcquisitionProxyFollowsItsSlots) {
  using Table = mrahaldynlib::MRAHAL;
  auto noWait2 = tableWithout(resources_->mra.table, Table::k_mra_waitForSamples2);
  auto* proxy = new mrahal::MRAHALProxy(noWait2.get(), "{}", context(13));
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { proxy->unboundOperation(); }),
                       siteText("kxapalerr_resourceNotFound", "MRAHALProxy", 356)));
  uint64_t start = 0, actual = 0;
  EXPECT_NO_THROW(proxy->waitForSamples(0, 0, 5, 0, 1, &start, &actual));
  EXPECT_TRUE(
      contains(thrownDetail(-52006, [&] { proxy->waitForSamples2(0, 0, 5, 0, 1, &start, &actual, &start); }),
               siteText("kxapalerr_resourceNotFound", "MRAHALProxy", 724)));
  sim_->program("mra_deployRecordSettings", -21, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-21, [&] { proxy->deployRecordSettings(&start); }),
                       siteText("retCode", "MRAHALProxy", 90)));

  // The answer of the poll is its code; elements read 0 when the library writes none.
  const int32_t codes[] = {3, 0};
  for (int32_t code : codes) {
    sim_->program("mra_checkForSamples", code, 0, 1, nullptr, nullptr);
    EXPECT_EQ(proxy->checkForSamples(0, 0, 1, 0, &start, &actual, &start), code > 0);
  }
  EXPECT_EQ(proxy->elementsCurrentlyAcquired(), 0u);

  unsigned char traits[8];
  kxmrecacq::HWTraitProviderInterface* second = proxy;
  second->getTraits(traits, 2);
  proxy->getTraits(traits, 2);
  auto calls = sim_->callsNamed("mra_getTraits");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[0].value, calls[1].args[0].value);
  EXPECT_EQ(calls[0].args[1].value, reinterpret_cast<uintptr_t>(traits));
  delete second;
  EXPECT_EQ(sim_->callsOf("mra_close"), 1u);
  EXPECT_EQ(sim_->openHandles("mra_"), 0u);
}

// The count is judged before the entry is looked at; a missing entry names its own line.
TEST_F(AcquisitionProxies, SynchronizationProxyRefusesLargeCountsFirst) {
  using Table = meshsynchaldynlib::MeshSyncHAL;
  auto table = tableWithout(resources_->meshsync.table, Table::k_meshsync_configureTriggerSynchronization,
                            Table::k_meshsync_calibrateTDC);
  meshsynchal::MeshSyncHALProxy sync(table.get(), "{}", context(19));
  EXPECT_TRUE(
      contains(thrownDetail(-52005, [&] { sync.configureTriggerSynchronization(2147483648ull, nullptr); }),
               siteText("kErrorApalInvalidParameter", "MeshSyncHALProxy", 51)));
  EXPECT_TRUE(
      contains(thrownDetail(-52006, [&] { sync.configureTriggerSynchronization(2147483647ull, nullptr); }),
               siteText("kErrorApalResourceNotFound", "MeshSyncHALProxy", 59)));
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { sync.calibrateTDC(); }),
                       siteText("kErrorApalResourceNotFound", "MeshSyncHALProxy", 157)));
  output("meshsync_readMeshMeasurement", 3, 2.5);
  sim_->program("meshsync_readMeshMeasurement", 4, 0, 1, nullptr, nullptr);
  EXPECT_EQ(sync.readMeshMeasurement(1, 0.25), 2.5);
}

// Fusion values cross at their own widths, zero-extended; a warning keeps what was written.
TEST_F(AcquisitionProxies, FusionPassesNarrowValuesZeroExtended) {
  fusionhal::FusionHALProxy fusion(&resources_->fusion.table, "{}", context(36));
  fusion.sendFusionMessage(0xFFFF, 0x8000, 0xFF, 1, 0x80, ~0ull, 5);
  auto call = sim_->callsNamed("fusion_sendFusionMessage").at(0);
  const uint64_t values[] = {0xFFFF, 0x8000, 0xFF, 1, 0x80, ~0ull, 5};
  const uint8_t widths[] = {2, 2, 1, 1, 1, 8, 8};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(call.args[i + 1].value, values[i]) << i;
    EXPECT_EQ(call.args[i + 1].width, widths[i]) << i;
    EXPECT_EQ(call.args[i + 1].kind, kKxmodsimUnsigned) << i;
  }
  const unsigned char block[4] = {};
  fusion.writeFlashBlock(1, 2, 3, block, 1);
  EXPECT_EQ(sim_->callsNamed("fusion_writeFlashBlock").at(0).args[5].value, 1u);
  output("fusion_getSectorSize", 2, uint32_t{4096});
  sim_->program("fusion_getSectorSize", 2, 0, 1, nullptr, nullptr);
  uint32_t sector = 0;
  EXPECT_NO_THROW(fusion.getSectorSize(0, &sector));
  EXPECT_EQ(sector, 4096u);
  sim_->program("fusion_configurePortSwitch", -6, 0, 1, nullptr, nullptr);
  EXPECT_TRUE(contains(thrownDetail(-6, [&] { fusion.configurePortSwitch(1, 2); }),
                       siteText("retCode", "FusionHALProxy", 84)));
}

// A fetch always returns the count asked for, zero beyond what the library wrote; the
// library's error reaches the caller unchanged, except while another exception unwinds.
TEST_F(AcquisitionProxies, FetchProxyKeepsTheLibrarysStatus) {
  fetchhal::FetchHALProxy fetch(&resources_->fetchHal.table, "{}", context(37, 2));
  const uint64_t written[2] = {11, 22};
  sim_->setOutput("fetchHal_fetchU64", 3, written, sizeof written);
  const std::vector<uint64_t> expected = {11, 22, 0, 0};
  EXPECT_EQ(fetch.fetchU64(4, 9), expected);
  sim_->setOutput("fetchHal_fetchU64", 3, nullptr, 0);
  EXPECT_TRUE(fetch.fetchU64(0, 9).empty());
  auto calls = sim_->callsNamed("fetchHal_fetchU64");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[2].width, 4);
  EXPECT_EQ(calls[1].args[3].value, 0u) << "no element address for no elements";
  EXPECT_THROW(fetch.fetchU64(~0ull, 0), std::bad_alloc);
  EXPECT_EQ(sim_->callsOf("fetchHal_fetchU64"), 2u);

  const char* json = "{\"library\":{\"why\":\"full\"}}";
  sim_->program("fetchHal_configureFifoDepth", -3, 0, -1, nullptr, json);
  try {
    fetch.configureFifoDepth(64);
    ADD_FAILURE() << "nothing thrown";
  } catch (const kxerr::ExceptionBase& e) {
    EXPECT_EQ(e.status.code, -3);
    EXPECT_EQ(systest::detailOf(e), json);
  }
  // Called from a destructor while another exception propagates: returns normally.
  struct Cleanup {
    fetchhal::FetchHALInterface& f;
    ~Cleanup() { f.configureFifoDepth(1); }
  };
  auto unwind = [&] {
    Cleanup cleanup{fetch};
    throw std::runtime_error("first");
  };
  EXPECT_THROW(unwind(), std::runtime_error);
  sim_->program("fetchHal_resetFifo", -1, 0, 1, nullptr, nullptr);
  EXPECT_NO_THROW(fetch.resetFifo());
  // A warning is dropped; a count the library does not store reads 0.
  sim_->program("fetchHal_getAvailableSamples", 7, 0, 1, nullptr, nullptr);
  EXPECT_EQ(fetch.getAvailableSamples(), 0u);
}

// An open that fails while another exception unwinds leaves a proxy without a session: its
// operations raise the open's code, and it closes nothing.
TEST_F(AcquisitionProxies, FetchOpenFailedWhileUnwindingMarksTheProxyFailed) {
  sim_->program("fetchHal_open", -41, 0, 1, nullptr, nullptr);
  std::unique_ptr<fetchhal::FetchHALProxy> failed;
  struct MakeWhileUnwinding {
    std::unique_ptr<fetchhal::FetchHALProxy>& out;
    fetchhaldynlib::FetchHAL* table;
    void* context;
    ~MakeWhileUnwinding() { out = std::make_unique<fetchhal::FetchHALProxy>(table, "{}", context); }
  };
  void* fetchContext = context(37);
  auto unwind = [&] {
    MakeWhileUnwinding make{failed, &resources_->fetchHal.table, fetchContext};
    throw std::runtime_error("first");
  };
  EXPECT_THROW(unwind(), std::runtime_error);
  ASSERT_NE(failed, nullptr);
  thrownDetail(-41, [&] { failed->getAvailableSamples(); });
  thrownDetail(-41, [&] { failed->fetchU64(2, 0); });
  thrownDetail(-41, [&] { failed->resetFifo(); });
  EXPECT_EQ(sim_->callsOf("fetchHal_getAvailableSamples") + sim_->callsOf("fetchHal_fetchU64"), 0u);
  failed.reset();
  EXPECT_EQ(sim_->callsOf("fetchHal_close"), 0u);
  // Without another exception in flight the open's status is thrown as it came.
  sim_->program("fetchHal_open", -42, 0, 1, nullptr, nullptr);
  thrownDetail(-42, [&] { fetchhal::FetchHALProxy p(&resources_->fetchHal.table, "{}", context(37)); });
}

// The tone: n complex samples, I then Q, amplitude 16383, period n up to 1000 samples.
TEST(AcquisitionNull, RetrieveGivesTheTestTone) {
  struct Row {
    uint64_t request;   // requestRecord's count (0: none)
    uint64_t retrieve;  // the count asked of retrieveRecord
    uint64_t samples;   // complex samples handed out
    uint64_t period;    // in samples
  } rows[] = {
      {0, 500, 500, 500}, {0, 3000, 3000, 1000}, {200, ~0ull, 200, 200}, {0, ~0ull, 0, 0}, {0, 1, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.retrieve);
    mrahal::MRAHALNull null;
    if (row.request != 0) null.requestRecord(0, 0, row.request, nullptr);
    void* data = nullptr;
    uint64_t size = 1;
    uint8_t done = 0;
    int32_t sampleSize = 0;
    null.retrieveRecord(row.retrieve, 0, 0, &data, &size, nullptr, &done, &sampleSize);
    EXPECT_EQ(size, 4 * row.samples);
    EXPECT_EQ(sampleSize, 4);
    EXPECT_EQ(done, 1);
    if (row.samples == 0) continue;
    const auto* v = static_cast<const int16_t*>(data);
    EXPECT_EQ(v[0], 0);
    EXPECT_EQ(v[1], 16383);
    for (uint64_t k = 0; k < row.samples; ++k) {
      EXPECT_EQ(v[2 * k], v[2 * (k % row.period)]);
      const double angle = 2 * M_PI * static_cast<double>(k) / static_cast<double>(row.period);
      ASSERT_NEAR(v[2 * k], std::sin(angle) * 16383.0, 1.0) << k;
      ASSERT_NEAR(v[2 * k + 1], std::cos(angle) * 16383.0, 1.0) << k;
    }
  }
}

// A count the buffer cannot hold is refused before anything changes: the record handed out
// before stays as it was.
TEST(AcquisitionNull, OverlongRetrieveChangesNothing) {
  mrahal::MRAHALNull null;
  void* data = nullptr;
  uint64_t size = 0;
  uint8_t done = 0;
  int32_t sampleSize = 0;
  null.retrieveRecord(4, 0, 0, &data, &size, nullptr, &done, &sampleSize);
  const void* before = data;
  const int16_t second = static_cast<const int16_t*>(data)[1];
  // (2^63 + 1 doubled wraps to 2 samples; 2^62 times 4 wraps to 0 bytes.)
  for (uint64_t count : {~0ull - 1, (1ull << 63) + 1, 1ull << 62, (1ull << 61) + 1}) {
    void* out = nullptr;
    uint64_t outSize = 99;
    EXPECT_THROW(null.retrieveRecord(count, 0, 0, &out, &outSize, nullptr, &done, &sampleSize),
                 std::length_error)
        << count;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outSize, 99u);
  }
  EXPECT_EQ(data, before);
  EXPECT_EQ(static_cast<const int16_t*>(data)[1], second);
  // Deployed settings answer the size and status queries.
  unsigned char settings[52] = {};
  const uint64_t a2 = 7, r0 = 100, r1 = 28;
  memcpy(settings + 16, &a2, 8);
  memcpy(settings + 32, &r0, 8);
  memcpy(settings + 40, &r1, 8);
  null.deploySettings(settings);
  uint64_t one = 0, dim1 = 0, dim2 = 0;
  null.getFetchBufferSize1D(0, 0, &one);
  null.getFetchBufferSize2D(0, 0, 0, &dim1, &dim2);
  EXPECT_EQ(one, 128u);
  EXPECT_EQ(dim1, 7u);
  EXPECT_EQ(dim2, 128u);
  unsigned char traits[61];
  static_cast<kxmrecacq::HWTraitProviderInterface&>(null).getTraits(traits, 0);
  uint64_t big = 0;
  memcpy(&big, traits + 40, 8);
  EXPECT_EQ(big, 0x10000000u);
  EXPECT_EQ(traits[60], 1);
}

// What each getter hands out, simulated or not, and the fetch objects per index.
TEST_F(AcquisitionProxies, FactoryChoosesProxyOrNullObject) {
  ResourceFactory::Config simulated;
  simulated.simulated = true;
  sim_->clearJournal();
  {
    ResourceFactory sim(simulated);
    EXPECT_EQ(typeid(*sim.getP2PHAL()), typeid(p2phal::p2pHALNull));
    EXPECT_EQ(typeid(*sim.getMRAHAL()), typeid(mrahal::MRAHALNull));
    EXPECT_EQ(typeid(*sim.getFusionHAL()), typeid(fusionhal::FusionHALNull));
    EXPECT_EQ(typeid(*sim.getFetchHAL(3)), typeid(fetchhal::FetchHALNull));
    EXPECT_EQ(typeid(*sim.getMeshSyncHAL()), typeid(meshsynchal::MeshSyncHALNull));
    EXPECT_EQ(typeid(*sim.getAJELClient()), typeid(ajel_wrapper::AJELClientInterfaceWrapperImpl));
    bool underflow = true;
    p2phal::p2pHALInterface* p2p = sim.getP2PHAL();
    EXPECT_TRUE(p2p->checkGenerationStatus(&underflow));
    EXPECT_TRUE(underflow) << "left as it was";
    EXPECT_EQ(p2p->getEndpointHandle(0), 5u);
    EXPECT_EQ(p2p->getNumEndpointsAvailable(), 1u);
    EXPECT_TRUE(sim.getFetchHAL(0)->fetchU64(8, 0).empty());
  }
  EXPECT_EQ(sim_->callCount(), 0u) << "a simulated factory never reaches the library";

  ResourceFactory::Config real;
  real.libraryFileName = "libkx6906hal.so";
  real.resourceName = "{\"r\":1}";
  real.deviceContext = "ai/0";
  sim_->setContext(19, 0, nullptr);
  {
    ResourceFactory factory(real);
    EXPECT_NE(dynamic_cast<p2phal::p2pHALProxy*>(factory.getP2PHAL()), nullptr);
    EXPECT_NE(dynamic_cast<mrahal::MRAHALProxy*>(factory.getMRAHAL()), nullptr);
    EXPECT_NE(dynamic_cast<fusionhal::FusionHALProxy*>(factory.getFusionHAL()), nullptr);
    fetchhal::FetchHALInterface* third = factory.getFetchHAL(3);
    EXPECT_NE(dynamic_cast<fetchhal::FetchHALProxy*>(third), nullptr);
    EXPECT_EQ(factory.getFetchHAL(3), third);
    EXPECT_NE(factory.getFetchHAL(0), third);
    EXPECT_EQ(sim_->callsOf("fetchHal_open"), 2u) << "only the entries asked for";
    auto opens = sim_->callsNamed("fetchHal_open");
    EXPECT_EQ(opens[0].args[1].value, reinterpret_cast<uintptr_t>(sim_->context(37, 3)));
    // No synchronization context: the null object with the client that does nothing.
    EXPECT_EQ(typeid(*factory.getAJELClient()), typeid(rfvrkresources::AJELClientInterfaceWrapperNull));
    EXPECT_EQ(typeid(*factory.getMeshSyncHAL()), typeid(meshsynchal::MeshSyncHALNull));
    // A failing open keeps nothing: the next request opens again.
    sim_->program("p2p_open", -8, 0, 1, nullptr, nullptr);
    ResourceFactory again(real);
    thrownDetail(-8, [&] { again.getP2PHAL(); });
    EXPECT_NE(again.getP2PHAL(), nullptr);
  }
  EXPECT_EQ(sim_->openHandles("fetchHal_") + sim_->openHandles("p2p_") + sim_->openHandles("mra_"), 0u);
  real.isCalSession = true;
  ResourceFactory calibration(real);
  EXPECT_EQ(typeid(*calibration.getMRAHAL()), typeid(mrahal::MRAHALNull));
}

}  // namespace
