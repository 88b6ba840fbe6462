// The object tree's root: the error object, the two tests of equality and order,
// and creation that yields the error object when memory is exhausted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "class.h"
#include "objects.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEN_TEST_ASAN 1
#endif
#endif
#ifdef ZORVEN_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

TEST(ErrorObject, IsTheOneObjectOfClassError) {
  Object& zero = Object::ZERO;
  EXPECT_EQ(&zero, &theErrorObject);
  EXPECT_EQ(zero.isA(), kErrorClass);
  EXPECT_STREQ(zero.nameOf(), "Error");
  EXPECT_EQ(zero.hashValue(), 0u);
  EXPECT_TRUE(isError(zero));
  Error another;
  EXPECT_FALSE(zero.isEqual(another)) << "only the error object itself, not an equal one";
  EXPECT_FALSE(isError(another));

  std::string name = (std::filesystem::temp_directory_path() / "zorven-error-object").string();
  OutFile out;
  ASSERT_TRUE(out.open(name.c_str()));
  zero.printOn(out);
  ASSERT_TRUE(out.close());
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "Error\r\n");
  std::remove(name.c_str());
}

TEST(ObjectTests, ClassNumbersMustAgreeBeforeEquality) {
  use_czech = 1;
  initcs();
  CString word("abc");
  Entry entry;
  entry.setkey(word);
  EXPECT_FALSE(equal(word, entry)) << "a string is never equal to an entry";
  EXPECT_FALSE(isError(word));
  EXPECT_FALSE(isError(entry));
  Entry same;
  same.setkey(CString("abc"));
  EXPECT_TRUE(equal(entry, same));
  Entry later;
  later.setkey(CString("abd"));
  EXPECT_TRUE(precedes(entry, later));
  EXPECT_FALSE(precedes(later, entry));
  EXPECT_FALSE(precedes(word, later)) << "no order across classes";
}

TEST(ObjectTests, RootOperations) {
  CString word("abc");
  EXPECT_EQ(word.isA(), kStringClass);
  EXPECT_STREQ(word.nameOf(), "String");
  EXPECT_TRUE(word.isSortable());
  EXPECT_FALSE(word.isAssociation());
  EXPECT_TRUE(isError(word.lastThat([](const Object&, void*) { return 0; }, nullptr)));
  int visits = 0;
  word.forEach([](Object&, void* count) { ++*static_cast<int*>(count); }, &visits);
  EXPECT_EQ(visits, 1);
}

// Blocks of every size keep their bytes, also when one grows past the small sizes
// or shrinks back, and freed ones are taken again.
TEST(HeapBlocks, KeepTheirBytesWhateverTheirSize) {
  std::vector<char*> blocks;
  for (std::size_t size : {1, 7, 8, 23, 24, 25, 64, 4096}) {
    char* block = static_cast<char*>(allocate(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, static_cast<int>('a' + size % 26), size);
    blocks.push_back(block);
  }
  char* small = static_cast<char*>(allocate(10));
  std::memcpy(small, "0123456789", 10);
  small = static_cast<char*>(reallocate(small, 20));
  EXPECT_EQ(std::string(small, 10), "0123456789") << "still small";
  small = static_cast<char*>(reallocate(small, 100));
  EXPECT_EQ(std::string(small, 10), "0123456789") << "grown past the small sizes";
  release(small);
  std::size_t i = 0;
  for (std::size_t size : {1, 7, 8, 23, 24, 25, 64, 4096}) {
    EXPECT_EQ(std::string(blocks[i], size), std::string(size, static_cast<char>('a' + size % 26)));
    release(blocks[i++]);
  }
  void* again = allocate(24);
  EXPECT_NE(again, nullptr);
  release(again);
  release(nullptr);
}

#ifdef ZORVEN_TEST_ASAN
// Under AddressSanitizer the small blocks, which share slabs, are checked as the
// system's blocks are: a released block and the bytes past a block's size are
// poisoned, a block taken after others were released is usable through its size,
// and a write to a released block is reported.
TEST(HeapBlocks, AddressSanitizerFindsUseAfterReleaseAndOverruns) {
  const std::size_t sizes[] = {1, 7, 8, 16, 23, 24};
  auto usable = [](const char* block, std::size_t size) {
    return __asan_region_is_poisoned(const_cast<char*>(block), size) == nullptr;
  };
  auto poisoned = [](const char* block, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
      if (!__asan_address_is_poisoned(block + i)) return false;
    return true;
  };
  for (int round = 0; round < 2; ++round) {  // the second round after the first's releases
    SCOPED_TRACE(round ? "after releases" : "first");
    std::vector<char*> blocks;
    for (std::size_t size : sizes) {
      SCOPED_TRACE(size);
      char* block = static_cast<char*>(allocate(size));
      ASSERT_NE(block, nullptr);
      EXPECT_TRUE(usable(block, size));
      EXPECT_TRUE(__asan_address_is_poisoned(block + size)) << "the byte past the end";
      blocks.push_back(block);
    }
    char* grown = static_cast<char*>(reallocate(blocks[0], 20));
    EXPECT_TRUE(usable(grown, 20)) << "grown in place";
    EXPECT_TRUE(__asan_address_is_poisoned(grown + 20));
    blocks[0] = grown;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      release(blocks[i]);
      EXPECT_TRUE(poisoned(blocks[i], sizes[i])) << "released, size " << sizes[i];
    }
  }
  EXPECT_DEATH(
      {
        char* block = static_cast<char*>(allocate(16));
        release(block);
        static_cast<volatile char*>(block)[3] = 'x';
      },
      "AddressSanitizer: use-after-poison");
}
#endif

TEST(Creation, YieldsTheErrorObjectWhenMemoryIsExhausted) {
  fail_allocation_at(1);
  Object& made = create<Entry>();
  fail_allocation_at(0);
  EXPECT_TRUE(isError(made));

  Object& fine = create<CString>("abc");
  ASSERT_FALSE(isError(fine));
  EXPECT_STREQ(static_cast<CString&>(fine).str(), "abc");
  delete &fine;
}

TEST(Creation, MakeEndsTheRunWhenMemoryIsExhausted) {
  // The object itself, then the block of its text, then the key's string of an entry
  // (an entry without an index form holds no string for it).
  for (long n : {1L, 2L}) {
    SCOPED_TRACE(n);
    EXPECT_EXIT((fail_allocation_at(n), make<CString>("abc")), ::testing::ExitedWithCode(1),
                "^!!! ERROR: Not enough memory.\n$");
  }
  for (long n : {1L, 2L}) {
    SCOPED_TRACE(n);
    EXPECT_EXIT((fail_allocation_at(n), make<Entry>()), ::testing::ExitedWithCode(1),
                "^!!! ERROR: Not enough memory.\n$");
  }
}

}  // namespace
