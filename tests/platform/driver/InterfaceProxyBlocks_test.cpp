// Input block bytes and output block decoding of selected methods, with golden bytes from
// the driver's method tables; the status and result rules every generated method shares.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ProxyTestSupport.h"

namespace {

using kxtest::putU32;
using kxtest::putU64;
using kxtest::RecordingProxy;
using nKXAPALS100::tStatus;
using Bytes = std::vector<uint8_t>;
using Module = vrkhal::tInterfaceProxy_kx7402k;

constexpr int32_t kDriverError = -1074097800;  // 0xBFFA9178

// Turns a plain number into a pointer argument, so pointer fields can be checked as 64-bit values
// in the block.
void* addr(uint64_t a) { return reinterpret_cast<void*>(static_cast<uintptr_t>(a)); }

rfplat::ModuleDescriptor descriptor() {
  rfplat::ModuleDescriptor d;
  // The 0xEE fill sets the descriptor's padding. The zeros expected at bytes 49 to 55 of the input
  // block show the proxy copies the fields one by one, not the whole struct.
  std::memset(&d, 0xEE, sizeof d);
  d.pid = 0x7A37;
  d.index = 1;
  d.hasFlash = 1;
  for (uint8_t i = 0; i < 6; ++i) d.reserved[i] = static_cast<uint8_t>(0xA0 + i);
  d.parentPid = 0x7A00;
  d.parentIndex = 2;
  return d;
}

// The descriptor's 25 bytes as they must appear in a block.
void putDescriptor(Bytes& b, size_t at) {
  // Layout: `pid` takes 8 bytes at 0, `index` sits at 8, `hasFlash` at 9, the reserved bytes at 10
  // to 15, `parentPid` at 16, and `parentIndex` at 24.
  putU64(b, at, 0x7A37);
  b[at + 8] = 1;
  b[at + 9] = 1;
  for (uint8_t i = 0; i < 6; ++i) b[at + 10 + i] = static_cast<uint8_t>(0xA0 + i);
  putU64(b, at + 16, 0x7A00);
  b[at + 24] = 2;
}

TEST(ProxyBlocks, RfPlatformReadPartitionSendsDescriptorAndDecodesInOutFieldsOnDriverError) {
  // Records each block sent and answers with `reply` as the output block.
  RecordingProxy<Module> p;
  Bytes reply;
  // Output block: the size at 0, the sequence at 4, and the driver's code at 8.
  putU32(reply, 0, 0x180);
  putU32(reply, 4, 6);
  putU32(reply, 8, static_cast<uint32_t>(kDriverError));
  p.reply = reply;
  tStatus status;
  status.code = 1;  // a warning travels as the last input field
  uint32_t size = 0x200, sequence = 5;
  p.rfplat_readPartition(0x11223344, addr(0x1000), size, descriptor(), sequence, status);

  // The pointer is aligned to 8 and the descriptor fills bytes 24 to 48. The sequence is aligned
  // up to 56 and the status sits at 60, giving 64 bytes.
  Bytes in(64, 0);
  putU32(in, 0, 0x11223344);
  putU64(in, 8, 0x1000);
  putU32(in, 16, 0x200);
  putDescriptor(in, 24);
  putU32(in, 56, 5);
  putU32(in, 60, 1);
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.sent[0].input, in);
  // Results are written even though the driver reports an error.
  EXPECT_EQ(size, 0x180u);
  EXPECT_EQ(sequence, 6u);
  EXPECT_EQ(status.code, kDriverError);
  EXPECT_STREQ(status.component, "kx7402hal");
  EXPECT_STREQ(status.file, "tInterfaceProxy_kx7402k");
  EXPECT_EQ(status.line, 208u);
}

TEST(ProxyBlocks, RfPlatformReturnedAndOutFields) {
  RecordingProxy<Module> p;
  tStatus status;
  // An 8-byte serial value, then the driver's code at 8.
  putU64(p.reply, 0, 0x0000000041424344ull);
  putU32(p.reply, 8, 0);
  uint64_t serial = 0;
  p.rfplat_getSerialNumberString(serial, descriptor(), status);
  // The descriptor's 25 bytes are rounded up to 32, where the status 0 sits, padded to 40.
  Bytes in(40, 0);
  putDescriptor(in, 0);
  EXPECT_EQ(p.sent[0].input, in);
  EXPECT_EQ(serial, 0x41424344ull);
  EXPECT_EQ(status.code, 0);

  p.reply.clear();
  putU32(p.reply, 0, 7);
  putU32(p.reply, 4, 0);
  // The return value comes from the first output field. The input is a null pointer, a count of 0
  // and status 0, all zero.
  EXPECT_EQ(p.rfplat_getModuleList(nullptr, 0, status), 7u);
  Bytes in2(16, 0);
  EXPECT_EQ(p.sent[1].input, in2);

  p.reply.clear();
  // Two little-endian 16-bit outputs, then a zero code at 4.
  p.reply = {0x34, 0x12, 0x78, 0x56, 0, 0, 0, 0};
  uint16_t first = 0, second = 0;
  p.rfplat_method10(addr(0x2000), 9, first, second, status);
  EXPECT_EQ(first, 0x1234);
  EXPECT_EQ(second, 0x5678);
}

TEST(ProxyBlocks, RfConfigurationRecordsAndReturnedByte) {
  RecordingProxy<Module> p;
  tStatus status;
  vrkhal::tPowerProtectionRecord ppc{1, 2, 3, 0, 0xAABBCCDD};
  p.RFConfigV1_setPowerProtectionConfiguration(1, ppc, status);
  // The index 1 comes first, then the record's three bytes, its zero byte, and its 32-bit field in
  // little-endian order at 8, with the status at 12.
  const Bytes ppcIn = {1, 0, 0, 0, 1, 2, 3, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0};
  EXPECT_EQ(p.sent[0].input, ppcIn);

  vrkhal::tSampleTargetRecord target{0x0102, 0x03, 0};
  p.RFConfigV1_getSamples(1, 9, target, addr(0x3000), 64, status);
  Bytes samples(32, 0);
  putU32(samples, 0, 1);
  putU32(samples, 4, 9);
  // The record sits at 8 with its 16-bit field in little-endian order, followed by its byte.
  samples[8] = 0x02;
  samples[9] = 0x01;
  samples[10] = 0x03;
  putU64(samples, 16, 0x3000);
  putU32(samples, 24, 64);
  EXPECT_EQ(p.sent[1].input, samples);

  // Only the first byte is read as the returned value; the 0xFF bytes after it do not reach it.
  p.reply = {1, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(p.RFConfigV1_queryDriverSettleWait(1, 2, status), 1);
  const Bytes query = {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(p.sent[2].input, query);

  p.RFConfigV1_waitUntilSettled(0, 1, 500, -52007, status);
  Bytes wait(20, 0);
  wait[4] = 1;
  putU32(wait, 8, 500);
  // A negative argument is sent as its 32-bit two's complement pattern.
  putU32(wait, 12, static_cast<uint32_t>(-52007));
  EXPECT_EQ(p.sent[3].input, wait);
}

TEST(ProxyBlocks, LoConfigurationBlocks) {
  RecordingProxy<Module> p;
  tStatus status;
  // Settling without index: address at 0, count at 8.
  p.LOConfigV1_setSettlingAfterIO(addr(0x4000), 3, status);
  Bytes settle(16, 0);
  putU64(settle, 0, 0x4000);
  putU32(settle, 8, 3);
  EXPECT_EQ(p.sent[0].input, settle);

  p.reply = {0, 0, 0, 0, 0, 0, 0, 0};
  p.reply[0] = 1;
  // The one-byte returned value is the first output byte.
  EXPECT_EQ(p.LOConfigV1_reserveSwitch(1, 0x55, 2, status), 1);
  Bytes reserve(16, 0);
  putU32(reserve, 0, 1);
  putU32(reserve, 4, 0x55);
  reserve[8] = 2;
  EXPECT_EQ(p.sent[1].input, reserve);
}

TEST(ProxyBlocks, BasecardSettingsAndLoBlock) {
  RecordingProxy<Module> p;
  tStatus status;
  uint32_t value = 1000;
  putU32(p.reply, 0, 250);
  // The in-out value is sent at offset 4 and overwritten with the 250 from the reply.
  p.BasecardConfigV1_pollMessageState(0, value, status);
  Bytes poll(12, 0);
  putU32(poll, 4, 1000);
  EXPECT_EQ(p.sent[0].input, poll);
  EXPECT_EQ(value, 250u);

  p.reply.clear();
  p.settingsHal_sendMessage(addr(0x10), 2, 3, 0x0405060708090A0Bull, 5, 6, 7, status);
  Bytes msg(48, 0);
  putU64(msg, 0, 0x10);
  putU32(msg, 8, 2);
  putU32(msg, 12, 3);
  putU64(msg, 16, 0x0405060708090A0Bull);
  putU32(msg, 24, 5);
  putU64(msg, 32, 6);
  putU32(msg, 40, 7);
  EXPECT_EQ(p.sent[1].input, msg);

  p.reply = {9, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(p.varnLo_waitUntilSettled(0x1122334455667788ull, 2, 3, status), 9);
  Bytes wait(24, 0);
  putU64(wait, 0, 0x1122334455667788ull);
  putU32(wait, 8, 2);
  putU32(wait, 12, 3);
  EXPECT_EQ(p.sent[2].input, wait);
}

TEST(ProxyBlocks, ListModeTraitsAndDeviceStatus) {
  RecordingProxy<Module> p;
  tStatus status;
  // A driver that writes nothing leaves a traits record of zeros.
  vrkhal::tListModeTraitsRecord traits;
  std::memset(&traits, 0x5A, sizeof traits);
  p.listmode_getTraits(traits, status);
  // The input is just the status. `outputSeen` shows the proxy zeroes the output block before the
  // call, so the traits record comes back all zeros.
  EXPECT_EQ(p.sent[0].input, Bytes(4, 0));
  EXPECT_EQ(p.outputSeen, Bytes(32, 0));
  const vrkhal::tListModeTraitsRecord zero{};
  EXPECT_EQ(std::memcmp(&traits, &zero, sizeof traits), 0);

  putU32(p.reply, 0, 0xCAFE);
  // The 64-bit outputs are aligned to 8, after 4 padding bytes.
  putU64(p.reply, 8, 0x1111111122222222ull);
  putU64(p.reply, 16, 0x3333333344444444ull);
  putU32(p.reply, 24, 0);
  uint32_t deviceStatus = 0;
  uint64_t d1 = 0, d2 = 0;
  p.listmode_readDeviceStatus(deviceStatus, d1, d2, status);
  EXPECT_EQ(deviceStatus, 0xCAFEu);
  EXPECT_EQ(d1, 0x1111111122222222ull);
  EXPECT_EQ(d2, 0x3333333344444444ull);

  p.listmode_deployListSettings(vrkhal::tListModeSettingsWords{1, 2}, status);
  Bytes deploy(24, 0);
  putU64(deploy, 0, 1);
  putU64(deploy, 8, 2);
  EXPECT_EQ(p.sent[2].input, deploy);
}

TEST(ProxyBlocks, ReservationErrorInfoAndClearedResults) {
  RecordingProxy<Module> p;
  tStatus status;
  // The error info sits unaligned at offset 4 of the reserveCache output block.
  putU32(p.reply, 0, 1);
  putU32(p.reply, 4, 0x11111111);
  putU32(p.reply, 8, 0x22222222);
  putU32(p.reply, 12, 0);
  uint32_t dirty = 0;
  uint64_t info = 0;
  p.reservation_reserveCache(dirty, info, status);
  EXPECT_EQ(dirty, 1u);
  // The two 32-bit halves are put together little-endian: the half at offset 4 becomes the low
  // word.
  EXPECT_EQ(info, 0x2222222211111111ull);

  p.reply.clear();
  uint64_t current = 0x0000000500000007ull;
  p.reservation_reserve(2, addr(0x500), addr(0x600), current, status);
  Bytes reserve(40, 0);
  putU32(reserve, 0, 2);
  putU64(reserve, 8, 0x500);
  putU64(reserve, 16, 0x600);
  putU64(reserve, 24, 0x0000000500000007ull);
  EXPECT_EQ(p.sent[1].input, reserve);
  EXPECT_EQ(current, 0u);  // the driver wrote nothing: the cleared field comes back

  // A driver that leaves the policy ID untouched gives 0.
  uint32_t policy = 99;
  p.reservation_findReservationPolicyID(addr(0x700), 12, policy, status);
  Bytes find(24, 0);
  putU64(find, 0, 0x700);
  putU32(find, 8, 12);
  // The 99 is sent as input, but the reply block is still empty after the clear, so 0 comes back.
  putU32(find, 12, 99);
  EXPECT_EQ(p.sent[2].input, find);
  EXPECT_EQ(policy, 0u);
}

TEST(ProxyBlocks, RoutingArmAndVisa) {
  RecordingProxy<Module> p;
  tStatus status;
  // Returned count at 0, the in-out route count at 4, and the code at 8.
  putU32(p.reply, 0, 3);
  putU32(p.reply, 4, 2);
  putU32(p.reply, 8, 0);
  uint32_t routes = 16;
  EXPECT_EQ(
      p.routing_calculateRoute(0xAAAA, addr(0x100), 1, addr(0x200), 2, 0x4, addr(0x300), routes, status), 3u);
  Bytes route(56, 0);
  putU64(route, 0, 0xAAAA);
  putU64(route, 8, 0x100);
  putU32(route, 16, 1);
  putU64(route, 24, 0x200);
  putU32(route, 32, 2);
  putU32(route, 36, 0x4);
  putU64(route, 40, 0x300);
  putU32(route, 48, 16);
  EXPECT_EQ(p.sent[0].input, route);
  EXPECT_EQ(routes, 2u);

  p.reply = {0x21, 0, 0, 0, 0, 0, 0, 0};
  uint32_t inout = 4;
  p.arm_method17(1, 2, 3, inout, 5, 6, status);
  Bytes arm(48, 0);
  putU64(arm, 0, 1);
  putU64(arm, 8, 2);
  putU32(arm, 16, 3);
  putU32(arm, 20, 4);
  putU64(arm, 24, 5);
  putU64(arm, 32, 6);
  EXPECT_EQ(p.sent[1].input, arm);
  // The 4 sent at offset 20 is replaced by the first reply word, 0x21.
  EXPECT_EQ(inout, 0x21u);

  p.reply.clear();
  putU32(p.reply, 0, 0x0003);
  putU64(p.reply, 8, 0xF0000000ull);
  putU64(p.reply, 16, 0x1000ull);
  putU32(p.reply, 24, 0);
  uint16_t kind = 0;
  uint64_t base = 0, size = 0;
  p.visapxipluginapalcodegen_getSpaceInfo(2, kind, base, size, status);
  EXPECT_EQ(p.sent[2].input, (Bytes{2, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(base, 0xF0000000ull);
  EXPECT_EQ(size, 0x1000ull);

  p.reply.clear();
  p.visapxipluginapalcodegen_blockWrite(1, 0x40, 4, 1, addr(0x900), 8, 2, status);
  Bytes write(48, 0);
  write[0] = 1;
  putU64(write, 8, 0x40);
  putU32(write, 16, 4);
  // Both one-byte arguments take a whole slot: one at 0 and one at 20.
  write[20] = 1;
  putU64(write, 24, 0x900);
  putU64(write, 32, 8);
  putU32(write, 40, 2);
  EXPECT_EQ(p.sent[3].request, 0x40208503u);
  EXPECT_EQ(p.sent[3].input, write);
  EXPECT_EQ(status.code, 0);
}

// The status rules every generated method shares, on a fake transport.
TEST(ProxyStatus, ErrorInStatusSendsNothingAndReturnsZero) {
  RecordingProxy<Module> p;
  putU32(p.reply, 0, 5);
  tStatus status;
  status.code = -1;
  uint32_t revision = 77;
  // With an error already in the status, no method sends a block, outputs keep their values,
  // methods with a return value give 0, and the code stays -1.
  p.rfplat_getModuleRevision(0, revision, status);
  EXPECT_EQ(p.listmode_readStepInProgress(status), 0u);
  EXPECT_EQ(p.rfplat_getDriverInterfaceVersion(status), 0u);
  EXPECT_TRUE(p.sent.empty());
  EXPECT_EQ(revision, 77u);
  EXPECT_EQ(status.code, -1);
}

TEST(ProxyStatus, MethodWithoutInputsOrResultsSendsFourByteBlocks) {
  RecordingProxy<Module> p;
  tStatus status;
  // The warning 3 is the only input field; the 4-byte output block holds just the driver's code.
  status.code = 3;
  p.listmode_initiate(status);
  ASSERT_EQ(p.sent.size(), 1u);
  EXPECT_EQ(p.sent[0].input, (Bytes{3, 0, 0, 0}));
  EXPECT_EQ(p.sent[0].outputSize, 4u);
}

// A caller holding one interface part reaches the same device file and the same methods.
TEST(ProxyStatus, InterfacePartsShareTheProxy) {
  auto proxy = std::make_shared<RecordingProxy<Module>>();
  // Aliasing constructors share ownership with `proxy`, so both interfaces reach the same object
  // and the use count is 3.
  std::shared_ptr<vrkhal::iInterfaceProxy_listmode> listmode(proxy, proxy.get());
  std::shared_ptr<vrkhal::iInterfaceProxy_RFConfigV1> rf(proxy, proxy.get());
  tStatus status;
  listmode->listmode_commit(status);
  rf->RFConfigV1_open(1, status);
  ASSERT_EQ(proxy->sent.size(), 2u);
  EXPECT_EQ(proxy->sent[0].request, 0x00205204u);
  EXPECT_EQ(proxy->sent[1].request, 0xC020570Fu);
  EXPECT_EQ(proxy.use_count(), 3);
}

}  // namespace
