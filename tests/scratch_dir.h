// A fixture for unit tests that read and write real files: a fresh directory per
// test, removed afterwards, and the Czech rules set up again around each test.
#ifndef ZORVEN_TESTS_SCRATCH_DIR_H_
#define ZORVEN_TESTS_SCRATCH_DIR_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "csort.h"
#include "objects.h"
#include "textstream.h"

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zorven-unit-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    use_rules(true);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    use_rules(true);
  }

  static void use_rules(bool czech) {
    use_czech = czech ? 1 : 0;
    initcs();
  }

  std::string path(const char* name) const { return (dir_ / name).string(); }

  /// A file of the directory holding `bytes`; its name.
  std::string file_with(const std::string& bytes, const char* name = "in") {
    std::string file = path(name);
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  /// What printOn of `object` writes to a file (for an array: its whole contents).
  std::string printed(const Object& object) {
    std::string file = path("printed");
    OutFile out;
    EXPECT_TRUE(out.open(file.c_str()));
    object.printOn(out);
    EXPECT_TRUE(out.close());
    return contents(file);
  }

  std::filesystem::path dir_;
};

#endif  // ZORVEN_TESTS_SCRATCH_DIR_H_
