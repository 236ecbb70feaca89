// The template library's reference-count block: when the held object and the block go, and
// the block's layout.
#include "platform/base/SharedPtrStorage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Held {
  explicit Held(int* deletions) : deletions_(deletions) {}
  virtual ~Held() { ++*deletions_; }
  int* deletions_;
};

using Storage = kxhtl::internal::SharedPtrStorageIndirect<Held>;

Storage* make(int* deletions) {
  nKXAPALS100::tStatus status;
  Storage* block = Storage::create(new Held(deletions), status);
  EXPECT_EQ(status.code, 0);
  return block;
}

// A block that outlives its object is freed by the last weak reference; without weak
// references the last strong one frees it (the sanitizer build sees leaks and double frees).
TEST(SharedPtrStorage, ObjectGoesWithTheLastStrongReferenceAndTheBlockWithTheLastWeakOne) {
  int deletions = 0;
  Storage* block = make(&deletions);
  EXPECT_EQ(block->strongCount(), 1u);
  EXPECT_EQ(block->weakCount(), 1u);
  block->addStrong();
  block->addWeak();
  block->releaseStrong();
  EXPECT_EQ(deletions, 0);
  block->releaseStrong();
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(block->get(), nullptr);
  EXPECT_EQ(block->strongCount(), 0u);
  EXPECT_EQ(block->weakCount(), 1u);
  block->releaseWeak();

  Storage* alone = make(&deletions);
  alone->releaseStrong();
  EXPECT_EQ(deletions, 2);
}

TEST(SharedPtrStorage, LayoutIsTableCountsThenObject) {
  int deletions = 0;
  Storage* block = make(&deletions);
  Held* object = block->get();
  block->addStrong();
  block->addWeak();
  block->addWeak();
  static_assert(sizeof(Storage) == 24, "storage size");
  unsigned char raw[24];
  std::memcpy(raw, static_cast<const void*>(block), sizeof raw);
  uint32_t strong = 0, weak = 0;
  Held* held = nullptr;
  std::memcpy(&strong, raw + 8, 4);
  std::memcpy(&weak, raw + 12, 4);
  std::memcpy(&held, raw + 16, 8);
  EXPECT_EQ(strong, 2u);
  EXPECT_EQ(weak, 3u);
  EXPECT_EQ(held, object);
  block->releaseStrong();
  block->releaseStrong();
  block->releaseWeak();
  block->releaseWeak();
  EXPECT_EQ(deletions, 1);
}

}  // namespace
