#include "fpga/bitfile/PersonalityImage.h"

#include "fpga/bitfile/Serializers.h"
#include "platform/error/Exception.h"

namespace kxzel {

PersonalityImage::PersonalityImage(const Bitfile& bitfile, uint32_t attributeWord) : bitfile_(bitfile) {
  // Members are destroyed on a throw from here, which frees both blocks.
  {
    kxerr::ApalStatusThrower status;
    CommonDataSerializer(bitfile, attributeWord).serialize(commonData_, status);
  }
  {
    kxerr::ApalStatusThrower status;
    FifosSerializer(bitfile).serialize(fifoData_, status);
  }
}

}  // namespace kxzel
