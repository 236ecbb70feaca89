// The factory's getters of the baseband-only families of acquisition and streaming: multi-record
// acquisition, peer-to-peer streaming, trigger-clock synchronization with its
// session-registration client, fusion and the fetch FIFOs.
#include "system/binding/HALResources.h"
#include "system/composition/AJELClient.h"
#include "system/composition/ResourceFactory.h"
#include "system/proxies/FetchHALProxy.h"
#include "system/proxies/FusionHALProxy.h"
#include "system/proxies/MRAHALProxy.h"
#include "system/proxies/MeshSyncHALProxy.h"
#include "system/proxies/P2PHALProxy.h"

namespace rfvrkresources {

namespace {

// Context kinds of the families made here.
constexpr uint32_t kMRAContext = 13;
constexpr uint32_t kP2PContext = 17;
constexpr uint32_t kMeshSyncContext = 19;
constexpr uint32_t kFusionContext = 36;
constexpr uint32_t kFetchContext = 37;

}  // namespace

mrahal::MRAHALInterface* ResourceFactory::getMRAHAL() {
  if (!mra_) {
    // A calibration session acquires through the module HAL itself, not through us.
    void* context = config_.simulated || config_.isCalSession ? nullptr : contextFor(kMRAContext);
    if (context == nullptr) {
      mra_ = std::make_unique<mrahal::MRAHALNull>();
    } else {
      mra_ = std::make_unique<mrahal::MRAHALProxy>(&resources_->mra.table, config_.resourceName.c_str(),
                                                   context);
    }
  }
  return mra_.get();
}

p2phal::p2pHALInterface* ResourceFactory::getP2PHAL() {
  if (!p2p_) {
    if (config_.simulated) {
      p2p_ = std::make_unique<p2phal::p2pHALNull>();
    } else {
      void* context = contextFor(kP2PContext);
      p2p_ = std::make_unique<p2phal::p2pHALProxy>(&resources_->p2p.table, config_.resourceName.c_str(),
                                                   context);
    }
  }
  return p2p_.get();
}

// The synchronization object and the registration client are made together and count as
// present only together.
meshsynchal::MeshSyncHALInterface* ResourceFactory::getMeshSyncHAL() {
  if (meshSync_ && ajelClient_) return meshSync_.get();
  std::unique_ptr<meshsynchal::MeshSyncHALInterface> sync;
  std::unique_ptr<ajel_wrapper::AJELClientInterfaceWrapper> client;
  if (config_.simulated) {
    sync = std::make_unique<meshsynchal::MeshSyncHALNull>();
    client = std::make_unique<ajel_wrapper::AJELClientInterfaceWrapperImpl>();
  } else {
    void* context = contextFor(kMeshSyncContext);
    if (context == nullptr) {
      sync = std::make_unique<meshsynchal::MeshSyncHALNull>();
      client = std::make_unique<AJELClientInterfaceWrapperNull>();
    } else {
      sync = std::make_unique<meshsynchal::MeshSyncHALProxy>(&resources_->meshsync.table,
                                                             config_.resourceName.c_str(), context);
      client = std::make_unique<ajel_wrapper::AJELClientInterfaceWrapperImpl>();
    }
  }
  // Released in the members' order: the client goes before the object it came with.
  ajelClient_.reset();
  meshSync_ = std::move(sync);
  ajelClient_ = std::move(client);
  return meshSync_.get();
}

ajel_wrapper::AJELClientInterfaceWrapper* ResourceFactory::getAJELClient() {
  if (!ajelClient_) getMeshSyncHAL();
  return ajelClient_.get();
}

fusionhal::FusionHALInterface* ResourceFactory::getFusionHAL() {
  if (!fusion_) {
    if (config_.simulated) {
      fusion_ = std::make_unique<fusionhal::FusionHALNull>();
    } else {
      void* context = contextFor(kFusionContext);
      fusion_ = std::make_unique<fusionhal::FusionHALProxy>(&resources_->fusion.table,
                                                            config_.resourceName.c_str(), context);
    }
  }
  return fusion_.get();
}

fetchhal::FetchHALInterface* ResourceFactory::getFetchHAL(uint8_t index) {
  if (index >= fetch_.size()) fetch_.resize(static_cast<size_t>(index) + 1);
  std::unique_ptr<fetchhal::FetchHALInterface>& entry = fetch_[index];
  if (!entry) {
    if (config_.simulated) {
      entry = std::make_unique<fetchhal::FetchHALNull>();
    } else {
      void* context = contextFor(kFetchContext, index);
      entry = std::make_unique<fetchhal::FetchHALProxy>(&resources_->fetchHal.table,
                                                        config_.resourceName.c_str(), context);
    }
  }
  return entry.get();
}

}  // namespace rfvrkresources
