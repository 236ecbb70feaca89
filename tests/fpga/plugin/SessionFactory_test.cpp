// The module's session factory over the simulated device: the compilation results of the
// module's bitfile, the personality download with its revision words, and the objects a
// session gets of its own or shares with the other sessions of its device.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fpga/bitfile/BitfileFixture.h"
#include "fpga/device/FpgaSessionSupport.h"
#include "fpga/discovery/DiscoverySupport.h"
#include "fpga/plugin/BitfileMqt.h"
#include "fpga/plugin/PersonalityConfigurerMqt.h"
#include "fpga/plugin/SessionFactoryMqt.h"
#include "fpga/session/SessionWithP2P.h"
#include "kxzel/FpgaSessionTraditional.h"
#include "platform/error/ApalStatus.h"

namespace {

using atomiczelhal::BitfileMqt;
using kxfpgatest::BitfileText;
using kxfpgatest::discoveryCodeOf;
using kxfpgatest::kSignature;

// The code BitfileMqt throws for every refused compilation-results case below, and the code an
// open fails with when its bitfile's schema is too new.
constexpr int32_t kIncompatible = -1074100460;
// Name of the element inside TargetSpecificData that holds the compilation results; vrk() wraps
// content in it.
const std::string kVrk = "KxVrk_60565a69600149069007a119fa3bc8eb";

// For example vrk("") yields the opening tag directly followed by the closing tag, the "empty
// element" case that reads without error yet reports no results.
std::string vrk(const std::string& content) { return "<" + kVrk + ">" + content + "</" + kVrk + ">"; }

// The default bitfile text with its targetData replaced, so a case only supplies what goes inside
// TargetSpecificData.
BitfileText withTargetData(const std::string& data) {
  return BitfileText().set("targetData", "<TargetSpecificData>" + data + "</TargetSpecificData>");
}

// Builds the bitfile only to catch its error and hand back the status JSON; returns "" when
// construction succeeds or the error carries no JSON, and lets other exception types propagate.
std::string detailOf(const std::string& text) {
  try {
    // The object is never used; only whether its constructor throws matters.
    BitfileMqt bitfile(text.c_str());
  } catch (const kxerr::ExceptionBase& error) {
    return error.status.json != nullptr ? error.status.json : "";
  }
  return "";
}

// A failing case is parsed twice: thrownCode checks the code, detailOf pulls the JSON so that the
// message, the reporting file and line, and the module name can be checked.
TEST(ModuleBitfile, CompilationResults) {
  const std::string revs = "<MinModuleRev>3</MinModuleRev><DesiredModuleRev>5</DesiredModuleRev>";
  const std::string drivers =
      "<MinDriverInterfaceVersion>1</MinDriverInterfaceVersion>"
      "<DesiredDriverInterfaceVersion>2</DesiredDriverInterfaceVersion>";
  struct Case {
    const char* name;
    std::string data;  // inside TargetSpecificData
    int line;          // 0: read without error
    const char* message;
    uint32_t desiredModule = 0, minModule = 0, desiredDriver = 0, minDriver = 0;
    bool has = false;
  };
  // The cases show the reading rules: leading blanks and trailing text are accepted ("9 beta"
  // reads 9, a tab before 10 reads 10), a sign or letter prefix is refused, values beyond 32 bits
  // are refused rather than wrapped, both module revisions are required, and driver versions come
  // as both or neither.
  const Case cases[] = {
      {"no element", "<HMB/>", 0, nullptr, 0, 0, 0, 0, false},
      {"empty element", vrk(""), 0, nullptr, 0, 0, 0, 0, false},
      {"everything", vrk("<version>0</version>" + revs + drivers), 0, nullptr, 5, 3, 2, 1, true},
      {"no driver versions", vrk("<version>0</version>" + revs), 0, nullptr, 5, 3, 0, 0, true},
      {"blank before, text after, the largest",
       vrk("<version> 0</version><MinModuleRev> "
           "7</MinModuleRev><DesiredModuleRev>4294967295</DesiredModuleRev>"
           "<MinDriverInterfaceVersion>9 beta</MinDriverInterfaceVersion>"
           "<DesiredDriverInterfaceVersion>\t10</DesiredDriverInterfaceVersion>"),
       0, nullptr, 4294967295u, 7, 10, 9, true},
      {"version missing", vrk(revs), 65, "Vrk tag is missing the version number"},
      {"version empty", vrk("<version></version>" + revs), 65, "Vrk tag is missing the version number"},
      {"version not a number", vrk("<version>v0</version>" + revs), 70, "Could not read schema version"},
      {"version negative", vrk("<version>-0</version>" + revs), 70, "Could not read schema version"},
      {"version 1", vrk("<version>1</version>" + revs), 79, "Bitfile schema too new"},
      {"version 2^32 does not wrap to 0", vrk("<version>4294967296</version>" + revs), 79,
       "Bitfile schema too new"},
      {"desired revision missing", vrk("<version>0</version><MinModuleRev>3</MinModuleRev>"), 87,
       "Could not extract expected data from bitfile"},
      {"minimum revision missing", vrk("<version>0</version><DesiredModuleRev>3</DesiredModuleRev>"), 87,
       "Could not extract expected data from bitfile"},
      {"revision x7",
       vrk("<version>0</version><MinModuleRev>x7</MinModuleRev><DesiredModuleRev>5</DesiredModuleRev>"), 91,
       "Could not extract expected data from bitfile"},
      {"revision beyond 32 bits does not wrap",
       vrk("<version>0</version><MinModuleRev>3</MinModuleRev><DesiredModuleRev>4294967303</"
           "DesiredModuleRev>"),
       91, "Could not extract expected data from bitfile"},
      {"only the minimum driver version",
       vrk("<version>0</version>" + revs + "<MinDriverInterfaceVersion>1</MinDriverInterfaceVersion>"), 99,
       "Could not extract expected data from bitfile"},
      {"only the desired driver version, the other empty",
       vrk("<version>0</version>" + revs +
           "<MinDriverInterfaceVersion></MinDriverInterfaceVersion>"
           "<DesiredDriverInterfaceVersion>2</DesiredDriverInterfaceVersion>"),
       99, "Could not extract expected data from bitfile"},
      {"driver version not a number",
       vrk("<version>0</version>" + revs +
           "<MinDriverInterfaceVersion>1</MinDriverInterfaceVersion>"
           "<DesiredDriverInterfaceVersion>+2</DesiredDriverInterfaceVersion>"),
       106, "Could not extract expected data from bitfile"},
      {"driver version beyond 32 bits",
       vrk("<version>0</version>" + revs +
           "<MinDriverInterfaceVersion>99999999999</MinDriverInterfaceVersion>"
           "<DesiredDriverInterfaceVersion>2</DesiredDriverInterfaceVersion>"),
       106, "Could not extract expected data from bitfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = withTargetData(c.data).text();
    if (c.line != 0) {
      // Every refusal carries the same code; the cases differ only in the detail.
      EXPECT_EQ(kxfpgatest::thrownCode([&] { BitfileMqt bitfile(text.c_str()); }), kIncompatible);
      const std::string detail = detailOf(text);
      // The message is matched as the whole quoted value of the parseCompilationResults key, so a
      // longer message with the same start would not pass.
      EXPECT_NE(detail.find("\"parseCompilationResults\":\"" + std::string(c.message) + "\""),
                std::string::npos)
          << detail;
      // Pins the reporting line in BitfileMqt, which tells apart failures that share a message,
      // such as 87, 91, 99 and 106.
      EXPECT_NE(detail.find("\"file\":\"BitfileMqt\",\"line\":" + std::to_string(c.line)), std::string::npos)
          << detail;
      EXPECT_NE(detail.find("kx7402hal"), std::string::npos) << detail;
      continue;
    }
    // ASSERT first, so the construction on the next line cannot throw out of the test.
    ASSERT_EQ(kxfpgatest::thrownCode([&] { BitfileMqt bitfile(text.c_str()); }), 0);
    const BitfileMqt bitfile(text.c_str());
    // For "everything": DesiredModuleRev 5, MinModuleRev 3, DesiredDriverInterfaceVersion 2,
    // MinDriverInterfaceVersion 1.
    EXPECT_EQ(bitfile.getDesiredModuleRev(), c.desiredModule);
    EXPECT_EQ(bitfile.getMinModuleRev(), c.minModule);
    EXPECT_EQ(bitfile.getDesiredDriverInterfaceVersion(), c.desiredDriver);
    EXPECT_EQ(bitfile.getMinDriverInterfaceVersion(), c.minDriver);
    EXPECT_EQ(bitfile.getHasCompilationResults(), c.has);
  }
  // A text (not a document) that opens the element and never closes it holds no results.
  EXPECT_FALSE(
      BitfileMqt::parseCompilationResults("<" + kVrk + "><version>1</version>").hasCompilationResults);
  // Errors of the model itself come first and keep their own codes.
  EXPECT_EQ(kxfpgatest::thrownCode([] { BitfileMqt bitfile("<Bitfile>"); }), -61070);
}

// One device of the module in the simulated driver, listed by the PXI device manager (no
// query library: a PCI token), and the factory over both.
class SessionFactoryTest : public kxfpgatest::DiscoveryFixture {
 protected:
  // The control register is placed at the probe bitfile's base address plus its VI control offset,
  // the address sessions opened from the same default text will use.
  void SetUp() override {
    DiscoveryFixture::SetUp();
    path_ = kxfpgatest::addFpgaDevice(sim_, "dev0");
    const auto probe = std::make_shared<kxzel::Bitfile>(BitfileText().text().c_str(), false, true);
    model_.setControlRegister(path_,
                              probe->getBaseAddress() + static_cast<uint32_t>(probe->getViControlOffset()));
    kxfpgatest::startPxiManager(-52005, library_, manager_);
    // Stops SetUp when the manager does not list exactly one device; the one it lists is kept in
    // device_.
    ASSERT_NO_FATAL_FAILURE(kxfpgatest::onlyDevice(*manager_, device_));
    factory_ = std::make_unique<atomiczelhal::SessionFactoryMqt>(manager_.get(), library_.get());
  }

  // The caller owns the session; destroying it is what sends the driver's close call, as the
  // download test shows.
  std::unique_ptr<kxzel::user::Session> open(const BitfileText& text, uint32_t attribute = 0) {
    return std::unique_ptr<kxzel::user::Session>(
        factory_->openSession(device_, text.text().c_str(), kSignature, attribute));
  }

  std::vector<kxsim::CallRecord> callsOf(uint8_t method) const {
    return kxfpgatest::driverCallsOf(sim_, method);
  }

  // Reads a T at a byte offset of a recorded call's input; a too-short input yields a
  // zero-initialised T, so a missing field compares as 0 instead of reading past the buffer.
  template <class T>
  static T field(const kxsim::CallRecord& call, size_t offset) {
    T value{};
    if (call.input.size() >= offset + sizeof value)
      std::memcpy(&value, call.input.data() + offset, sizeof value);
    return value;
  }

  std::string path_;
  std::unique_ptr<kxzel::QPxiLibrary> library_;
  std::unique_ptr<kxzel::PxiDeviceManager> manager_;
  std::shared_ptr<kxzel::DeviceInfo> device_;
  std::unique_ptr<atomiczelhal::SessionFactoryMqt> factory_;
};

TEST_F(SessionFactoryTest, DownloadCarriesTheRevisionsAndMarksTheCloseRecord) {
  struct Case {
    const char* name;
    std::string data;
    uint64_t moduleWord, driverWord;
    uint32_t flag;
  };
  // Without results every revision word and the flag are 0; with MinModuleRev 3 and
  // DesiredModuleRev 5 the module word is 0x0000000300000005, minimum in the high half and desired
  // in the low, and the driver word likewise packs 1 and 2.
  const Case cases[] = {
      {"without compilation results", "", 0, 0, 0},
      {"with them",
       vrk("<version>0</version><MinModuleRev>3</MinModuleRev><DesiredModuleRev>5</DesiredModuleRev>"
           "<MinDriverInterfaceVersion>1</MinDriverInterfaceVersion>"
           "<DesiredDriverInterfaceVersion>2</DesiredDriverInterfaceVersion>"),
       0x0000000300000005ull, 0x0000000100000002ull, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.clearCalls();
    // 0x14000000 is an attribute whose top byte 0x14 is looked for in the download's first buffer.
    auto session = open(withTargetData(c.data), 0x14000000);
    const auto downloads = callsOf(10);
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(field<uint64_t>(downloads[0], 44), c.moduleWord);
    EXPECT_EQ(field<uint64_t>(downloads[0], 52), c.driverWord);
    EXPECT_EQ(field<uint32_t>(downloads[0], 60), c.flag);
    // Three buffers go with the download; the third is the bitfile's image bytes.
    ASSERT_EQ(downloads[0].buffers.size(), 3u);
    EXPECT_EQ(downloads[0].buffers[2],
              std::vector<uint8_t>({'H', 'e', 'l', 'l', 'o', ',', ' ', 'f', 'p', 'g', 'a', '!'}));
    // The attribute word travels in the common data.
    EXPECT_EQ(downloads[0].buffers[0][27], 0x14);
    EXPECT_TRUE(session->getBitfileInfo() != nullptr);
    // The record was marked: the session's end sends its close call.
    const uint64_t identifier = session->identifier();
    // Destroying the session must issue exactly one close call, whose first field is the
    // identifier read just before.
    session.reset();
    const auto closes = callsOf(11);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(field<uint64_t>(closes[0], 0), identifier);
  }
}

// Both sessions get the same FPGA and proxy objects, while each makes its own download and its own
// peer-channel endpoints.
TEST_F(SessionFactoryTest, SessionsOfOneDeviceShareOnlyTheDeviceObjects) {
  auto first = open(BitfileText());
  auto second = open(BitfileText());
  EXPECT_EQ(first->getFpga(), second->getFpga());
  EXPECT_EQ(first->getProxy(), second->getProxy());
  EXPECT_NE(first->getBitfileInfo(), nullptr);
  // Each open made and downloaded its own image.
  EXPECT_EQ(callsOf(10).size(), 2u);
  // The endpoints of the bitfile's peer channel come with each session.
  EXPECT_EQ(dynamic_cast<kxzel::user::SessionWithP2P&>(*first).getEndpoints().size(), 1u);
  EXPECT_EQ(dynamic_cast<kxzel::user::SessionWithP2P&>(*second).getEndpoints().size(), 1u);
}

// keeper stays open so the device's shared objects outlive the failed opens; calls are cleared
// after it so only the failures' driver traffic is counted.
TEST_F(SessionFactoryTest, FailuresReachNoDownloadOrCloseAndKeepTheDevice) {
  const std::string schemaTooNew =
      vrk("<version>1</version><MinModuleRev>3</MinModuleRev><DesiredModuleRev>5</DesiredModuleRev>");
  auto keeper = open(BitfileText());  // holds the device's shared objects across the failures
  sim_.clearCalls();
  // Each refusal here happens before the driver is asked anything: a too-new schema, a different
  // target class, and a device path the manager does not list.
  EXPECT_EQ(discoveryCodeOf([&] { open(withTargetData(schemaTooNew)); }), kIncompatible);
  EXPECT_EQ(discoveryCodeOf(
                [&] { open(BitfileText().set("targetClass", "<TargetClass>PXIe-OTHER</TargetClass>")); }),
            -61024);
  // A copy of the listed device with an altered interface path, which the manager does not know.
  auto unknown = std::make_shared<kxzel::DeviceInfo>(*device_);
  unknown->interfacePath += "x";
  EXPECT_EQ(
      discoveryCodeOf([&] { factory_->openSession(unknown, BitfileText().text().c_str(), kSignature, 0); }),
      -52006);
  EXPECT_TRUE(callsOf(10).empty());
  EXPECT_TRUE(callsOf(11).empty());

  // The driver refuses the download: its code, and no close call for a session never configured.
  model_.setDownloadAnswer(0, -63170);
  EXPECT_EQ(discoveryCodeOf([&] { open(BitfileText()); }), -63170);
  EXPECT_EQ(callsOf(10).size(), 1u);
  EXPECT_TRUE(callsOf(11).empty());

  // The next open gets the same device objects.
  model_.setDownloadAnswer(1);
  auto again = open(BitfileText());
  EXPECT_EQ(again->getFpga(), keeper->getFpga());
}

TEST_F(SessionFactoryTest, TraditionalSessionReachesTheDeviceNumberInTheDriver) {
  // The traditional session is ended through destroy(), not delete.
  struct Closer {
    void operator()(kxzel::IFpgaSessionTraditional* session) const { session->destroy(); }
  };
  std::unique_ptr<kxzel::IFpgaSessionTraditional, Closer> session(factory_->openTraditionalSession(device_));
  ASSERT_NE(session, nullptr);
  nKXAPALS100::tStatus status;
  session->setU32Attribute(1, 42, status);
  EXPECT_EQ(status.code, 0);
  EXPECT_EQ(session->getU32Attribute(1, status), 42u);
  EXPECT_EQ(status.code, 0);
  // The number lives in the driver; no bitfile was attached, so nothing was downloaded.
  EXPECT_EQ(callsOf(1).size(), 1u);
  EXPECT_TRUE(callsOf(10).empty());
  // A second session finds the number the first one stored.
  std::unique_ptr<kxzel::IFpgaSessionTraditional, Closer> other(factory_->openTraditionalSession(device_));
  // A separate session reads 42 back, so the value comes from the driver, not from the first
  // session's own state.
  EXPECT_EQ(other->getU32Attribute(1, status), 42u);

  auto unknown = std::make_shared<kxzel::DeviceInfo>(*device_);
  unknown->interfacePath += "x";
  EXPECT_EQ(discoveryCodeOf([&] { factory_->openTraditionalSession(unknown); }), -52006);
}

TEST(ModulePersonalityConfigurer, RefusesADownloadWithoutASession) {
  const BitfileMqt bitfile(BitfileText().text().c_str());
  // A configurer with no session: configure() throws -52003, and the out flag preset to true is
  // left untouched by the throw.
  atomiczelhal::PersonalityConfigurerMqt configurer(nullptr, bitfile, 0);
  bool downloaded = true;
  EXPECT_EQ(kxfpgatest::thrownCode([&] { configurer.configure(&downloaded); }), -52003);
  EXPECT_TRUE(downloaded);
}

}  // namespace
