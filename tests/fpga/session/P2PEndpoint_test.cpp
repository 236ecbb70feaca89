// Peer-to-peer endpoints over the simulated device and the streaming-library stand-in: the
// callback table, registration, the write windows and their release, clones, and the
// concurrent mapping of one channel.
#include "fpga/session/SessionWithP2P.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "fpga/device/FpgaSessionSupport.h"
#include "standins/p2p/P2PControl.h"

namespace {

namespace u = kxzel::user;
using kxfpgatest::BitfileText;
using kxfpgatest::channel;
using kxfpgatest::slotOf;
using kxfpgatest::thrownCode;

// One more virtual after the interface's: it lands behind the two destructors.
struct Probe : nKXP2P::iEndpointSession {
  // Declared in a struct of its own so slotOf can report the first table index past everything the
  // interface declares, destructors included.
  virtual void after() {}
};

// slotOf gives each virtual's index in the table; inserting, removing or reordering a virtual in
// the interface shifts these indices and fails here.
TEST(EndpointSessionInterface, SlotsSitInTheLibrarysOrder) {
  using I = nKXP2P::iEndpointSession;
  EXPECT_EQ(slotOf(&I::queryEndpoint), 0u);
  EXPECT_EQ(slotOf(&I::getDataFormat), 1u);
  EXPECT_EQ(slotOf(&I::notSupported1), 2u);
  EXPECT_EQ(slotOf(&I::notSupported2), 3u);
  EXPECT_EQ(slotOf(&I::notSupported3), 4u);
  EXPECT_EQ(slotOf(&Probe::after), 7u);  // 5 and 6: the destructors
  // Pinned at compile time, so resizing or adding a field ahead of integerWordLength or isSigned
  // stops the build.
  static_assert(offsetof(nKXP2P::tDataFormat, integerWordLength) == 8, "format record");
  static_assert(offsetof(nKXP2P::tDataFormat, isSigned) == 12, "format record");
}

// A peer-to-peer channel with its own base and window blocks (see withChannels); no window
// when `windowSize` is empty.
std::string peer(const std::string& name, int number, const char* implementation = "kxFpgaPeerToPeerReader",
                 const std::string& type = "<U16/>", const std::string& windowSize = "4096") {
  // With a window, the address tag is the channel name plus W, which names the second block
  // withChannels creates for that channel; an empty windowSize leaves both window tags out, giving
  // a peer channel with no write window.
  const std::string window = windowSize.empty() ? std::string()
                                                : "<WriteWindowAddressTag>" + name +
                                                      "W</WriteWindowAddressTag><WriteWindowSize>" + windowSize +
                                                      "</WriteWindowSize>";
  return channel(name, number, implementation, type, window);
}

// The channels, and a base block and a window block for each name.
BitfileText withChannels(const std::string& channels, const std::vector<std::string>& names) {
  std::string blocks;
  // Blocks are laid out from 0x40 in steps of 0x10, each name's window block 8 above its base;
  // names A and B give A at 64, AW at 72, B at 80 and BW at 88, written as decimal strings by
  // std::to_string.
  int offset = 0x40;
  for (const std::string& name : names) {
    blocks += kxfpgatest::block(name, std::to_string(offset)) + kxfpgatest::block(name + "W", std::to_string(offset + 8));
    offset += 0x10;
  }
  return BitfileText().set("channels", channels).set("blocks", "<RegisterBlockList>" + blocks + "</RegisterBlockList>");
}

class P2PTest : public kxfpgatest::FpgaFixture {
 protected:
  void SetUp() override {
    FpgaFixture::SetUp();
    // Runs after the fixture's setup and clears the simulated library's records, so the endpoints
    // and the registered or unregistered ids a test sees come only from sessions it opens.
    kxp2psim::reset();
  }
  std::unique_ptr<u::SessionWithP2P> openP2P(const BitfileText& text = BitfileText(),
                                             std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk> proxy = nullptr) {
    // Only the session's first proxy argument is replaced; the IO accessor is always built on the
    // fixture's proxy_, so a substituted proxy sees only the calls made through that first
    // argument.
    if (proxy == nullptr) proxy = proxy_;
    return std::make_unique<u::SessionWithP2P>(fpga_, proxy, configurer_, checker_, attributes_,
                                               std::make_shared<u::IoAccessorIoctl>(proxy_), bitfile(text),
                                               kxfpgatest::kSignature, 0);
  }
  // code is 0 on success or the thrown status code; the other fields start empty so tests can
  // check what a refused mapping left in them.
  struct Window {
    int32_t code = 0;
    uint64_t size = 0;
    void* address = nullptr;
    void* context = nullptr;
    u::Session::RegionReleaseFunction release = nullptr;
  };
  static Window map(u::Session& session, int32_t fifo) {
    Window w;
    // thrownCode turns any exception into its code, so a refusal becomes a value in code instead
    // of ending the test.
    w.code = thrownCode([&] { session.mapP2PSink(fifo, &w.size, &w.address, &w.context, &w.release); });
    return w;
  }
  // The device file's bytes of one region, through a mapping of the test's own.
  uint32_t regionWord(uint16_t region) {
    vrkhal::nKXAPAL000::tMemoryMapping m;
    nKXAPALS100::tStatus status;
    // A mapping of the test's own on the fixture's proxy, separate from any endpoint's, so a word
    // written through an endpoint's window can be read back; word stays 0 when no address comes
    // back, and the mapping is released either way.
    void* at = proxy_->mapMemory(region, 4096, 1, m, status);
    EXPECT_EQ(status.code, 0);
    uint32_t word = 0;
    if (at != nullptr) std::memcpy(&word, at, sizeof word);
    proxy_->unmapMemory(m);
    return word;
  }
};

TEST_F(P2PTest, EndpointsFollowThePeerChannelsInOrder) {
  struct Case {
    const char* name;
    std::string channels;
    std::vector<std::string> names;
    std::vector<uint32_t> numbers;
  };
  // In the first case neither channel is a peer channel, so no endpoint exists; in the second,
  // peers at channel numbers 1 and 3 sit between host channels and only they become endpoints, in
  // that order.
  const Case cases[] = {
      {"none of code 2 or 3",
       channel("In", 1, "kxFpgaTargetToHost", "<U16/>") + channel("Out", 0, "kxFpgaHostToTarget", "<U8/>"),
       {"In", "Out"},
       {}},
      {"two among others",
       channel("In", 0, "kxFpgaTargetToHost", "<U16/>") + peer("P1", 1) +
           channel("Out", 2, "kxFpgaHostToTarget", "<U8/>") + peer("P3", 3, "kxFpgaPeerToPeerWriter"),
       {"In", "P1", "Out", "P3"},
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, the previous case's registrations and unregistrations would still be in the
    // lists compared below.
    kxp2psim::reset();
    auto session = openP2P(withChannels(c.channels, c.names));
    std::vector<uint32_t> numbers;
    for (const auto& e : session->getEndpoints()) numbers.push_back(e->getFifoNumber());
    EXPECT_EQ(numbers, c.numbers);
    // Registered in channel order, identifiers handed out in that order.
    ASSERT_EQ(kxp2psim::endpoints().size(), c.numbers.size());
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      // The library holds the very endpoint objects the session owns, in the same order.
      EXPECT_EQ(kxp2psim::endpoints()[i], session->getEndpoints()[i].get());
      int32_t id = -1;
      // The id looked up by channel number matches the one the library issued at registration.
      session->getPeerToPeerFifoEndpoint(c.numbers[i], &id);
      EXPECT_EQ(id, static_cast<int32_t>(kxp2psim::registeredIds()[i]));
    }
    int32_t id = 77;
    // Channel 0 is a host channel in both cases, so the lookup throws -52006 and leaves the
    // caller's 77 in place.
    EXPECT_EQ(thrownCode([&] { session->getPeerToPeerFifoEndpoint(0, &id); }), -52006);
    EXPECT_EQ(id, 77);
    // Destroying the session unregisters every endpoint; the lists compare equal only if ids are
    // unregistered in registration order.
    session.reset();
    EXPECT_TRUE(kxp2psim::endpoints().empty());
    EXPECT_EQ(kxp2psim::unregisteredIds(), kxp2psim::registeredIds());
  }
}

TEST_F(P2PTest, RegistrationErrorEndsTheOpenAndAWarningIsDropped) {
  const std::string channels = peer("A", 0) + peer("B", 1, "kxFpgaPeerToPeerWriter");
  struct Case {
    int32_t result;
    int32_t code;
    size_t registered;
  };
  // A negative result from the first registration ends the open with that same code and nothing
  // registered; a positive result of 5 does not stop the open, which succeeds with both channels
  // registered and code 0.
  for (const Case& c : {Case{-5, -5, 0}, Case{5, 0, 2}}) {
    SCOPED_TRACE(c.result);
    kxp2psim::reset();
    kxp2psim::setNextResult(c.result);
    std::unique_ptr<u::SessionWithP2P> session;
    EXPECT_EQ(thrownCode([&] { session = openP2P(withChannels(channels, {"A", "B"})); }), c.code);
    EXPECT_EQ(kxp2psim::endpoints().size(), c.registered);
    session.reset();
    EXPECT_TRUE(kxp2psim::endpoints().empty());  // a failed open leaves nothing registered
  }
}

TEST_F(P2PTest, WindowMapsItsRegionOnceUntilReleased) {
  auto session = openP2P(withChannels(peer("P", 0), {"P"}));
  Window first = map(*session, 0);
  ASSERT_EQ(first.code, 0);
  // The size is the channel's WriteWindowSize, 4096 by default in peer().
  EXPECT_EQ(first.size, 4096u);
  Window second = map(*session, 0);
  // While the first window is held, a second request for the same channel is refused with -63082,
  // gets no context, and leaves the endpoint mapped at the first window's address.
  EXPECT_EQ(second.code, -63082);
  EXPECT_EQ(second.context, nullptr);
  EXPECT_EQ(session->getEndpoints()[0]->getMappedAddress(), first.address);

  // The release function, called with its own context, clears the endpoint's mapping, after which
  // the channel can be mapped again.
  first.release(first.context, 0);
  EXPECT_EQ(session->getEndpoints()[0]->getMappedAddress(), nullptr);
  Window again = map(*session, 0);
  EXPECT_EQ(again.code, 0);
  // Released again because a window still mapped keeps its endpoint registered after the session
  // is gone.
  again.release(again.context, 0);
}

TEST_F(P2PTest, WindowIsTheRegionOfTheChannelNumber) {
  struct Case {
    uint32_t number;
    int32_t code;
  };
  // Numbers 2, 0xFFF and 0x10005 map; 0x1000 is refused with -52003 and leaves address null.
  for (const Case& c : {Case{2, 0}, Case{0xFFF, 0}, Case{0x1000, -52003}, Case{0x10005, 0}}) {
    SCOPED_TRACE(c.number);
    const kxzel::Type u16(kxzel::ElementType::U16, 16, 2, false, 16);
    kxzel::NamedFifo fifo("P", kxzel::FifoDescriptor(1, 3, u16), c.number, 16, true, "B");
    fifo.writeWindowSize = 4096;
    // Built directly from a channel record, without a session, on the fixture's proxy.
    kxzel::P2PEndpointSession endpoint(fifo, nullptr, proxy_);
    uint64_t size = 0;
    void* address = nullptr;
    ASSERT_EQ(thrownCode([&] { endpoint.enableStream(&size, &address); }), c.code);
    if (c.code != 0) {
      EXPECT_EQ(address, nullptr);
      continue;
    }
    // The window is region 0x4000 | the number's low 16 bits, of the device file.
    const uint32_t mark = 0xC0DE0000u | c.number;
    std::memcpy(address, &mark, sizeof mark);
    EXPECT_EQ(regionWord(static_cast<uint16_t>(0x4000 | (c.number & 0xFFFF))), mark);
    // disableStream unmaps the window and clears the endpoint's address before the next case
    // builds a new endpoint.
    endpoint.disableStream();
    EXPECT_EQ(endpoint.getMappedAddress(), nullptr);
  }
}

TEST_F(P2PTest, BadMappingRequestsChangeNothing) {
  // NoWindow is a peer channel with an empty window size, so it has an endpoint but no window.
  auto session = openP2P(withChannels(peer("P", 0) + peer("NoWindow", 1, "kxFpgaPeerToPeerWriter", "<U16/>", ""), {"P", "NoWindow"}));
  // Sentinel outputs: every refused request below must leave size at 9, address and context
  // pointing at size, and release null.
  uint64_t size = 9;
  void* address = &size;
  void* context = &size;
  u::Session::RegionReleaseFunction release = nullptr;
  struct Case {
    const char* name;
    int32_t fifo;
    uint64_t* size;
    void** address;
    void** context;
    u::Session::RegionReleaseFunction* release;
    int32_t code;
  };
  // Each null output pointer, and the peer channel without a window, gives -52005; channel 2 has
  // no endpoint at all and gives -52006.
  const Case cases[] = {
      {"no context", 0, &size, &address, nullptr, &release, -52005},
      {"no callback", 0, &size, &address, &context, nullptr, -52005},
      {"no size", 0, nullptr, &address, &context, &release, -52005},
      {"no address", 0, &size, nullptr, &context, &release, -52005},
      {"no window", 1, &size, &address, &context, &release, -52005},
      {"no endpoint", 2, &size, &address, &context, &release, -52006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(thrownCode([&] { session->mapP2PSink(c.fifo, c.size, c.address, c.context, c.release); }), c.code);
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(address, &size);
    EXPECT_EQ(context, &size);
    EXPECT_EQ(release, nullptr);
    // No case may leave any endpoint holding a mapping.
    for (const auto& e : session->getEndpoints()) EXPECT_EQ(e->getMappedAddress(), nullptr);
  }
}

TEST_F(P2PTest, DataFormatDescribesTheChannelType) {
  const std::string fxp =
      "<FXP><WordLength>24</WordLength><IntegerWordLength>8</IntegerWordLength><Signed>true</Signed></FXP>";
  auto session = openP2P(withChannels(peer("U", 0) + peer("F", 1, "kxFpgaPeerToPeerWriter", fxp), {"U", "F"}));
  const std::vector<uint32_t> ids = kxp2psim::registeredIds();
  uint32_t count = 0;
  // With a null record pointer the call only reports the record count, 1.
  EXPECT_EQ(kxp2psim::callDataFormat(ids[0], nullptr, &count), 0);
  EXPECT_EQ(count, 1u);
  nKXP2P::tDataFormat format{};
  // A record pointer with a null count, or with a count of 0, is refused with -52005.
  EXPECT_EQ(kxp2psim::callDataFormat(ids[0], &format, nullptr), -52005);
  count = 0;
  EXPECT_EQ(kxp2psim::callDataFormat(ids[0], &format, &count), -52005);
  struct Case {
    uint32_t id;
    uint32_t size, width;
    int32_t iwl;
    uint8_t isSigned;
  };
  // U16 gives a 16-bit unsigned element of width 16 and integer word length 16; the signed 24-bit
  // FXP with 8 integer bits gives width 24, integer word length 8 and a 32-bit element.
  for (const Case& c : {Case{ids[0], 16, 16, 16, 0}, Case{ids[1], 32, 24, 8, 1}}) {
    // The count goes in as 4 and comes back as 1, the number of records written.
    count = 4;
    format = {};
    EXPECT_EQ(kxp2psim::callDataFormat(c.id, &format, &count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(format.elementSizeInBits, c.size);
    EXPECT_EQ(format.bitWidth, c.width);
    EXPECT_EQ(format.integerWordLength, c.iwl);
    EXPECT_EQ(format.isSigned, c.isSigned);
  }
  auto* endpoint = session->getEndpoints()[0].get();
  // The three unused interface slots return -63193 when called directly.
  EXPECT_EQ(endpoint->notSupported1(), -63193);
  EXPECT_EQ(endpoint->notSupported2(), -63193);
  EXPECT_EQ(endpoint->notSupported3(), -63193);
}

TEST_F(P2PTest, ClonesShareTheEndpointsAndQueryThroughThem) {
  // Each query of value v answers 3v + 1, so 20 gives 61.
  model_.setP2PQueryAnswer([](uint32_t value) { return value * 3 + 1; });
  auto source = openP2P(withChannels(peer("A", 0) + peer("B", 1), {"A", "B"}));
  EXPECT_EQ(source->queryP2PEndpoint(20), 61u);
  std::unique_ptr<u::Session> clone = source->clone();
  // A clone cannot itself be cloned; the call throws -63193.
  EXPECT_EQ(thrownCode([&] { clone->clone(); }), -63193);
  const std::vector<uint32_t> ids = kxp2psim::registeredIds();
  ASSERT_EQ(ids.size(), 2u);

  source.reset();
  // The clone still holds the endpoints, so destroying the source unregisters nothing.
  EXPECT_TRUE(kxp2psim::unregisteredIds().empty());
  // The creating session is gone; the endpoint still reaches the driver.
  uint32_t value = 0;
  EXPECT_EQ(kxp2psim::callQuery(ids[1], &value), 0);
  EXPECT_EQ(value, 1u * 3 + 1);
  int32_t id = 0;
  clone->getPeerToPeerFifoEndpoint(0, &id);
  EXPECT_EQ(id, static_cast<int32_t>(ids[0]));
  // A query answer with code -52010 reaches both the library's call and the clone's own query.
  model_.setP2PQueryAnswer([](uint32_t) { return 0u; }, -52010);
  EXPECT_EQ(kxp2psim::callQuery(ids[0], &value), -52010);
  EXPECT_EQ(thrownCode([&] { clone->queryP2PEndpoint(1); }), -52010);

  clone.reset();
  // With the last holder gone, both ids are unregistered, in registration order.
  EXPECT_EQ(kxp2psim::unregisteredIds(), ids);
}

TEST_F(P2PTest, MappedWindowKeepsItsEndpointRegistered) {
  auto session = openP2P(withChannels(peer("A", 0), {"A"}));
  Window w = map(*session, 0);
  ASSERT_EQ(w.code, 0);
  // The mapped window keeps its endpoint registered past the session; only its release unregisters
  // the one id.
  session.reset();
  EXPECT_TRUE(kxp2psim::unregisteredIds().empty());
  w.release(w.context, 0);
  EXPECT_EQ(kxp2psim::unregisteredIds().size(), 1u);
}

// Holds the first window mapping until a second one reaches the driver or a while passes.
class HeldMapProxy : public vrkhal::tInterfaceProxy_atomiczelddkmqt {
 public:
  void* mapMemory(uint16_t region, size_t length, int32_t access, vrkhal::nKXAPAL000::tMemoryMapping& out,
                  nKXAPALS100::tStatus& status) override {
    // Only the call that sees 0 waits: it stops waiting once a second call enters, or after 300
    // ms, then maps through the base proxy like every later call.
    if (maps.fetch_add(1) == 0) {
      entered = true;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
      while (maps.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    return tInterfaceProxy_atomiczelddkmqt::mapMemory(region, length, access, out, status);
  }
  std::atomic<int> maps{0};
  std::atomic<bool> entered{false};
};

TEST_F(P2PTest, ConcurrentMappingsOfOneChannelLeaveTheWinnersWindow) {
  auto held = kxzel::AutoOpenCloseInterfaceProxy<HeldMapProxy>::create(path_);
  auto session = openP2P(withChannels(peer("A", 0), {"A"}), held);
  Window first;
  // The winner maps on its own thread and is held inside the proxy; the main thread maps only once
  // the winner is known to be there.
  std::thread winner([&] { first = map(*session, 0); });
  while (!held->entered) std::this_thread::yield();
  Window second = map(*session, 0);
  winner.join();
  // Only one call reached the proxy: the second request was refused without mapping, so the winner
  // waited out its 300 ms.
  EXPECT_EQ(held->maps.load(), 1);
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(second.code, -63082);
  EXPECT_EQ(second.context, nullptr);
  ASSERT_EQ(session->getEndpoints()[0]->getMappedAddress(), first.address);
  const uint32_t mark = 0x5EED;
  std::memcpy(first.address, &mark, sizeof mark);
  // Channel 0's window is region 0x4000, read back through the fixture's own proxy, not the
  // counting one.
  EXPECT_EQ(regionWord(0x4000), mark);
  first.release(first.context, 0);
  EXPECT_EQ(session->getEndpoints()[0]->getMappedAddress(), nullptr);
}

}  // namespace
