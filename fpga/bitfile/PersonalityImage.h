// What the driver receives at personality download: common data, FIFO data and the
// bitfile's decoded bitstream.
#pragma once

#include <cstdint>

#include "fpga/bitfile/Bitfile.h"
#include "fpga/bitfile/ByteBuffer.h"

namespace kxzel {

class PersonalityImage {
 public:
  // Builds both blocks; a failed serialization throws and leaves nothing allocated.
  PersonalityImage(const Bitfile& bitfile, uint32_t attributeWord);
  PersonalityImage(const PersonalityImage&) = delete;
  PersonalityImage& operator=(const PersonalityImage&) = delete;

  // NULL when the block is empty.
  const uint8_t* getCommonData() const { return commonData_.length == 0 ? nullptr : commonData_.data; }
  uint64_t getCommonDataSize() const { return commonData_.length; }
  const uint8_t* getFifoData() const { return fifoData_.length == 0 ? nullptr : fifoData_.data; }
  uint64_t getFifoDataSize() const { return fifoData_.length; }
  const uint8_t* getBitstream() const { return bitfile_.getBitstream().data(); }
  uint64_t getBitstreamSize() const { return bitfile_.getBitstream().size(); }

 private:
  ByteBuffer commonData_;
  ByteBuffer fifoData_;
  const Bitfile& bitfile_;
};

}  // namespace kxzel
