// The baseband library without one operation of each family (mra_waitForSamples2,
// p2p_programEndpointFullnessTrigger, meshsync_calibrateTDC, fetchHal_resetFifo): the objects
// are made, only those operations fail with -52006, their neighbours keep working.
#include <gtest/gtest.h>

#include "system/SystemTestSupport.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/FetchHALProxy.h"
#include "system/proxies/MRAHALProxy.h"
#include "system/proxies/MeshSyncHALProxy.h"
#include "system/proxies/P2PHALProxy.h"

using systest::contains;
using systest::thrownDetail;

namespace {

TEST(AcquisitionVariant, OnlyTheMissingOperationsFail) {
  kxmodsim::Control probe("libkx6906hal.so", true);
  probe.reset();
  rfvrkresources::ResourceFactory::Config config;
  config.libraryFileName = "libkx6906hal.so";
  config.resourceName = "{\"r\":1}";
  config.deviceContext = "ai/0";
  rfvrkresources::ResourceFactory factory(config);

  mrahal::MRAHALInterface* mra = factory.getMRAHAL();
  uint64_t start = 0, actual = 0;
  // The two wait calls take the same arguments apart from the extra output pointer, so the only
  // difference between the success and the -52006 failure is which operation is asked for.
  EXPECT_NO_THROW(mra->waitForSamples(0, 0, 1, 0, 1, &start, &actual));
  EXPECT_TRUE(
      contains(thrownDetail(-52006, [&] { mra->waitForSamples2(0, 0, 1, 0, 1, &start, &actual, &start); }),
               "\"line\":724"));

  p2phal::p2pHALInterface* p2p = factory.getP2PHAL();
  EXPECT_NO_THROW(p2p->setNumberOfSamplesToRead(1, 2));
  // Only the thrown code is checked here; the detail string that thrownDetail returns is
  // discarded.
  thrownDetail(-52006, [&] { p2p->programEndpointFullnessTrigger(1, &start); });

  meshsynchal::MeshSyncHALInterface* sync = factory.getMeshSyncHAL();
  EXPECT_NO_THROW(sync->sendSyncPulse());
  // The failure's detail must carry the error name kErrorApalResourceNotFound.
  EXPECT_TRUE(contains(thrownDetail(-52006, [&] { sync->calibrateTDC(); }), "kErrorApalResourceNotFound"));

  fetchhal::FetchHALInterface* fetch = factory.getFetchHAL(0);
  EXPECT_NO_THROW(fetch->configureFifoDepth(8));
  thrownDetail(-52006, [&] { fetch->resetFifo(); });
  EXPECT_EQ(probe.callsOf("mra_waitForSamples2") + probe.callsOf("fetchHal_resetFifo"), 0u);
}

}  // namespace
