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

/// What a file written through the text-mode rules must hold after a copy of the
/// bytes `input`, read through the same rules: carriage returns dropped, nothing
/// from the first byte 26 on, each line feed as CR LF.
inline std::string text_mode_copy(const std::string& input) {
  std::string copy;
  for (char c : input) {
    if (c == '\x1A') break;
    if (c == '\r') continue;
    if (c == '\n') copy += '\r';
    copy += c;
  }
  return copy;
}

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
