// The byte layouts the driver reads at personality download, the growth of the buffer
// they are written into, and the image that assembles them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/bitfile/ByteBuffer.h"
#include "fpga/bitfile/FpgaSignature.h"
#include "fpga/bitfile/NamedResource.h"
#include "fpga/bitfile/OwnerCodes.h"
#include "fpga/bitfile/PersonalityImage.h"
#include "fpga/bitfile/Serializers.h"

namespace {

using kxzel::ByteBuffer;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const ByteBuffer& buffer) { return Bytes(buffer.data, buffer.data + buffer.length); }
Bytes bytesOf(const uint8_t* data, uint64_t size) { return Bytes(data, data + size); }

TEST(Serializers, FifoRecord) {
  kxzel::NamedFifo fifo("Samples", kxzel::FifoDescriptor(1, 0, kxzel::TypeU16::get()), 3, 1024, true, "b");
  fifo.setBaseAddress(0x18);
  ByteBuffer buffer;
  nKXAPALS100::tStatus status;
  fifo.serialize(buffer, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(bytesOf(buffer), (Bytes{0x01, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10,
                                    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x04,
                                    0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));

  // A register record: kind 0, access flags, then a signed fixed-point type.
  const kxzel::RegisterDescriptor reg(0, 3, kxzel::Type(kxzel::ElementType::FixedPoint, 20, 4, true, -5));
  ByteBuffer regBuffer;
  reg.serialize(regBuffer, status);
  EXPECT_EQ(bytesOf(regBuffer),
            (Bytes{0x00, 0x03, 0x0A, 0x14, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0xFB, 0xFF, 0xFF, 0xFF}));
}

TEST(Serializers, CommonDataAndFifoDataOfABitfile) {
  const std::string text = kxfpgatest::BitfileText().text();
  const kxzel::Bitfile bitfile(text.c_str(), false, true);
  const kxzel::PersonalityImage image(bitfile, 0x14000001);
  // Register base 0x8000 plus ViControl, DiagramReset, InterruptEnable, ViSignature and the
  // DRAM base (-1: none), version 3, the word, its owner code -61252, the signature words.
  const Bytes common = {0xF8, 0x7F, 0x02, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0xE4, 0x7F, 0x02, 0x00, 0xF4, 0x7F,
                        0x02, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x14,
                        0xBC, 0x10, 0xFF, 0xFF, 0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x33, 0x22,
                        0x11, 0x00, 0x77, 0x66, 0x55, 0x44};
  ASSERT_EQ(image.getCommonDataSize(), 48u);
  EXPECT_EQ(bytesOf(image.getCommonData(), image.getCommonDataSize()), common);

  // Every channel in number order, the peer-to-peer reader with its window.
  ASSERT_EQ(image.getFifoDataSize(), 3u * 37u);
  const Bytes fifos = bytesOf(image.getFifoData(), image.getFifoDataSize());
  const Bytes peer = {0x01, 0x02, 0x09, 0x40, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x40,
                      0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x02,
                      0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00};
  EXPECT_EQ(Bytes(fifos.begin() + 74, fifos.end()), peer);
  EXPECT_EQ(fifos[0 * 37 + 2], 10);  // fixed point first (number 0)
  EXPECT_EQ(fifos[1 * 37 + 2], 5);   // then the U16 channel

  EXPECT_EQ(image.getBitstreamSize(), 12u);
  EXPECT_EQ(std::memcmp(image.getBitstream(), "Hello, fpga!", 12), 0);
}

TEST(Serializers, ImageWithoutChannelsOrWithABadSignature) {
  const std::string none = kxfpgatest::BitfileText().set("channels", "").set("blocks", "").text();
  const kxzel::Bitfile empty(none.c_str(), false, true);
  const kxzel::PersonalityImage image(empty, 0);
  EXPECT_EQ(image.getFifoData(), nullptr);
  EXPECT_EQ(image.getFifoDataSize(), 0u);
  EXPECT_EQ(image.getCommonDataSize(), 48u);

  const std::string bad = kxfpgatest::BitfileText()
                              .set("signature", "<SignatureRegister>0123456789abcdefg011223344556677</SignatureRegister>")
                              .text();
  const kxzel::Bitfile badSignature(bad.c_str(), false, true);
  EXPECT_EQ(kxfpgatest::thrownCode([&] { kxzel::PersonalityImage(badSignature, 0); }), -52005);
}

TEST(Serializers, SignatureWords) {
  const kxzel::FpgaSignature lower("0123456789abcdef0011223344556677");
  EXPECT_EQ(lower.words[0], 0x01234567u);
  EXPECT_EQ(lower.words[3], 0x44556677u);
  EXPECT_EQ(kxzel::FpgaSignature("0123456789ABCDEF0011223344556677"), lower);
  for (const char* bad : {"0123456789abcdef00112233", "zz23456789abcdef0011223344556677", ""}) {
    EXPECT_EQ(kxfpgatest::thrownCode([&] { kxzel::FpgaSignature signature(bad); }), -52005) << bad;
  }
}

TEST(Serializers, OwnerCodeFromAttributeWord) {
  const int32_t codes[8] = {-61200, -61201, -61202, -61203, -61204, -61252, -63199, -61141};
  for (uint32_t owner = 0; owner < 8; ++owner) {
    // Only bits 26 to 28 count.
    EXPECT_EQ(kxzel::ownerStatusToCode(owner << 26), codes[owner]);
    EXPECT_EQ(kxzel::ownerStatusToCode((owner << 26) | 0xE3FFFFFFu), codes[owner]);
  }
}

TEST(ByteBuffer, GrowsByHalfFromEight) {
  ByteBuffer buffer;
  nKXAPALS100::tStatus status;
  std::vector<uint64_t> capacities;
  for (uint8_t i = 0; i < 60; ++i) {
    buffer.insert(buffer.length, &i, &i + 1, status);
    if (capacities.empty() || capacities.back() != buffer.capacity) capacities.push_back(buffer.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint64_t>{8, 12, 18, 27, 40, 60}));
  for (uint8_t i = 0; i < 60; ++i) ASSERT_EQ(buffer.data[i], i);

  // Inserting inside the buffer keeps the bytes on both sides, with and without growth.
  const uint8_t two[2] = {0xA0, 0xA1};
  buffer.insert(1, two, two + 2, status);
  EXPECT_EQ(buffer.capacity, 90u);
  ByteBuffer small;
  const uint8_t four[4] = {1, 2, 3, 4};
  small.insert(0, four, four + 4, status);
  small.insert(2, two, two + 2, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(bytesOf(small), (Bytes{1, 2, 0xA0, 0xA1, 3, 4}));
  EXPECT_EQ(Bytes(buffer.data, buffer.data + 4), (Bytes{0, 0xA0, 0xA1, 1}));
}

TEST(ByteBuffer, ErrorsLeaveTheBufferAlone) {
  const uint8_t byte = 7;
  // An error already in the status: nothing happens, also for whole records.
  {
    ByteBuffer buffer;
    nKXAPALS100::tStatus status;
    status.code = -1;
    buffer.insert(0, &byte, &byte + 1, status);
    kxzel::TypeI32::get().serialize(buffer, status);
    kxzel::FpgaSignature("0123456789abcdef0011223344556677").serialize(buffer, status);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(status.code, -1);
  }
  // A length that would wrap around is refused as memory exhaustion.
  {
    ByteBuffer buffer;
    nKXAPALS100::tStatus status;
    buffer.length = std::numeric_limits<uint64_t>::max();
    buffer.capacity = std::numeric_limits<uint64_t>::max();
    buffer.insert(buffer.length, &byte, &byte + 1, status);
    EXPECT_EQ(status.code, -52000);
    EXPECT_STREQ(status.component, "internal_");  // the platform status keeps 9 characters
    buffer.length = 0;
    buffer.capacity = 0;
  }
  // A field that fails to fit stays out, and so does every later one.
  {
    ByteBuffer buffer;
    nKXAPALS100::tStatus status;
    kxzel::appendValue(buffer, uint32_t{1}, status);
    status.code = -52000;
    kxzel::appendValue(buffer, uint32_t{2}, status);
    EXPECT_EQ(bytesOf(buffer), (Bytes{1, 0, 0, 0}));
  }
}

}  // namespace
