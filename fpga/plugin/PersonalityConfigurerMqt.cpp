/*
 * Builds the personality image from the bitfile and attribute for each download. It passes the
 * image's common, FIFO and bitstream buffers, the two revision words and a flag for present
 * compilation results to the driver in one transfer call. The driver's answer says whether it
 * downloaded.
 */
#include "fpga/plugin/PersonalityConfigurerMqt.h"

#include "fpga/bitfile/PersonalityImage.h"
#include "fpga/device/ThrowStatus.h"
#include "fpga/session/Common.h"
#include "platform/error/Codes.h"
#include "platform/error/Exception.h"

namespace atomiczelhal {

PersonalityConfigurerMqt::PersonalityConfigurerMqt(
    std::shared_ptr<vrkhal::iInterfaceProxy_atomiczelddk_attribute> proxy, const BitfileMqt& bitfile,
    uint32_t attribute)
    : proxy_(std::move(proxy)), bitfile_(bitfile), attribute_(attribute) {}

void PersonalityConfigurerMqt::configure(bool*) {
  kxzel::throwError(kxapalerr_softwareFaultAPALInternalUseOnly);
}

void PersonalityConfigurerMqt::configureForSession(kxzel::user::SessionCloseRecord& closeRecord,
                                                   bool* downloaded) {
  const kxzel::PersonalityImage image(bitfile_, attribute_);
  nKXAPALS100::tStatus status;
  uint8_t answer = 0;
  // Each buffer size is narrowed to 32 bits for the driver interface.
  proxy_->attribute_transferBuffers(image.getCommonData(), kxzel::narrowToU32(image.getCommonDataSize()),
                                    image.getFifoData(), kxzel::narrowToU32(image.getFifoDataSize()),
                                    image.getBitstream(), kxzel::narrowToU32(image.getBitstreamSize()),
                                    bitfile_.getModuleRevisionWord(),
                                    bitfile_.getDriverInterfaceVersionWord(),
                                    bitfile_.getHasCompilationResults() ? 1u : 0u, &answer, status);
  // Throws before the out-flag or the close record is touched, so a failed transfer leaves both
  // unchanged.
  kxzel::throwIfFatal(status);
  if (downloaded != nullptr) *downloaded = answer != 0;
  closeRecord.setConfigured(true);
}

}  // namespace atomiczelhal
