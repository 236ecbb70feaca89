// A bitfile on disk becomes a model and a personality image, sent with the download call
// over an open proxy on a simulated device node: the driver receives the golden bytes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/bitfile/PersonalityImage.h"
#include "platform/driver/AutoOpenCloseInterfaceProxy.h"
#include "platform/driver/InterfaceProxy_atomiczelddkmqt.h"
#include "standins/driver/SimDriverTables.h"
#include "standins/driver/SimFpgaDevice.h"

namespace {

using Bytes = std::vector<uint8_t>;
using AutoZel = kxzel::AutoOpenCloseInterfaceProxy<vrkhal::tInterfaceProxy_atomiczelddkmqt>;

// Each test gets a simulated driver, a device model bound to it, and the path of one simulated
// node.
class PersonalityDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test runs without the interposer.
    ASSERT_TRUE(kxsim::interposerReached());
    kxsim::registerDriverTables();
    // The tables are registered before the node is added, and the returned path is what download
    // opens.
    path_ = sim_.addSimulatedInterface("dev0", "varn_atomiczelddkmqt", "0");
  }

  // The download as the personality configurer makes it.
  void download(const kxzel::Bitfile& bitfile, uint32_t attributeWord, uint8_t* downloaded,
                nKXAPALS100::tStatus& status) {
    // The image is built before the proxy exists. Anything the Bitfile or this constructor throws
    // leaves the function before any driver call, which BadBitfilesReachNoDriver relies on.
    const kxzel::PersonalityImage image(bitfile, attributeWord);
    auto proxy = AutoZel::create(path_);
    // The image sizes are narrowed to 32 bits for the call. The outcome comes back through
    // downloaded and status, not through an exception.
    proxy->attribute_transferBuffers(image.getCommonData(), static_cast<uint32_t>(image.getCommonDataSize()),
                                     image.getFifoData(), static_cast<uint32_t>(image.getFifoDataSize()),
                                     image.getBitstream(), static_cast<uint32_t>(image.getBitstreamSize()), 0, 0, 0,
                                     downloaded, status);
  }

  kxsim::SimDriver sim_;
  // model_ is constructed from sim_, so it must be declared after sim_, because members initialize
  // in declaration order.
  kxsim::SimFpgaDevice model_{sim_};
  std::string path_;
};

TEST_F(PersonalityDownload, DriverReceivesTheGoldenBlocks) {
  const std::string file = std::string(KXFPGA_FIXTURE_DIR) + "/small.bitfile";
  // The second argument true reads a file at this path. The other tests pass false with the
  // bitfile text itself.
  const kxzel::Bitfile bitfile(file.c_str(), true, true);
  // The model's answer is what the driver call reports back in downloaded.
  model_.setDownloadAnswer(1);
  nKXAPALS100::tStatus status;
  uint8_t downloaded = 0;
  download(bitfile, 0x14000000, &downloaded, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(downloaded, 1);

  // The whole download reaches the driver as one recorded call. Its three buffers keep the order
  // of the call: common data, FIFO data, then bitstream.
  ASSERT_EQ(sim_.callCount(), 1u);
  const kxsim::CallRecord record = sim_.calls()[0];
  EXPECT_EQ(record.request, 0x4020830Au);
  ASSERT_EQ(record.buffers.size(), 3u);
  const Bytes common = {0xF8, 0x7F, 0x02, 0x00, 0xFC, 0xFF, 0x00, 0x00, 0xE4, 0x7F, 0x02, 0x00, 0xF4, 0x7F,
                        0x02, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14,
                        0xBC, 0x10, 0xFF, 0xFF, 0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89, 0x33, 0x22,
                        0x11, 0x00, 0x77, 0x66, 0x55, 0x44};
  // There are three 37-byte records, one per channel, in channel number order.
  const Bytes fifos = {
      // 0 "FromHost": host to target, fixed point <24, 8>, signed, at 0x20, 256 elements.
      0x01, 0x01, 0x0A, 0x18, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
      0x00,
      // 1 "ToHost": target to host, U16, at 0x18, 1024 elements.
      0x01, 0x00, 0x05, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
      0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
      0x00,
      // 2 "PeerIn": peer-to-peer reader, U64, at 0x40, hidden, 4096-byte window at 0x1000.
      0x01, 0x02, 0x09, 0x40, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x02, 0x00,
      0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x00,
      0x00};
  EXPECT_EQ(record.buffers[0], common);
  EXPECT_EQ(record.buffers[1], fifos);
  // The bitstream arrives exactly as the bitfile holds it.
  EXPECT_EQ(record.buffers[2], Bytes({'H', 'e', 'l', 'l', 'o', ',', ' ', 'f', 'p', 'g', 'a', '!'}));
}

TEST_F(PersonalityDownload, BadBitfilesReachNoDriver) {
  // The cases are: a non-hex character in the signature, an unsupported bitstream encoding, text
  // cut off after 900 characters, and a run of 5000 '<' characters. Each must throw its own code.
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {kxfpgatest::BitfileText().set("signature", "<SignatureRegister>0123456789abcdefx011223344556677</SignatureRegister>").text(),
       -52005},
      {kxfpgatest::BitfileText().set("encoding", "<BitstreamEncoding>UTF-16</BitstreamEncoding>").text(), -63107},
      {kxfpgatest::BitfileText().text().substr(0, 900), -61070},
      {"<Bitfile>" + std::string(5000, '<') + "</Bitfile>", -61070},
  };
  for (const auto& [text, code] : cases) {
    EXPECT_EQ(kxfpgatest::thrownCode([&] {
                const kxzel::Bitfile bitfile(text.c_str(), false, true);
                nKXAPALS100::tStatus status;
                uint8_t downloaded = 0;
                download(bitfile, 0, &downloaded, status);
              }),
              code);
  }
  // A call count of zero over all cases shows that no failure got as far as the driver.
  EXPECT_EQ(sim_.callCount(), 0u);
}

}  // namespace
