// The golden corpus: the example books listed and marked with every kind of reading
// (plain, -l, -l -p, -l -u), byte for byte as kept in tests/golden/ (see cases.txt
// there). A change of the reading of TeX that changes any list, marked file or
// message of them shows here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_zorven.h"

namespace {

namespace fs = std::filesystem;

struct GoldenCase {
  std::string name;
  std::string example;
  std::vector<std::string> switches;
  std::vector<std::string> tex_files;
};

std::vector<std::string> split(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> parts;
  for (std::string word; words >> word;) parts.push_back(word);
  return parts;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<GoldenCase> golden_cases() {
  std::vector<GoldenCase> cases;
  std::ifstream in(fs::path(ZORVEN_GOLDEN) / "cases.txt");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, '|');) fields.push_back(field);
    if (fields.size() == 3) fields.emplace_back();
    EXPECT_EQ(fields.size(), 4u) << line;
    if (fields.size() != 4) continue;
    cases.push_back({fields[0], fields[1], split(fields[2]), split(fields[3])});
  }
  return cases;
}

// The files of an example book, its pictures in their directory too.
Files example_files(const std::string& example) {
  const fs::path dir = fs::path(ZORVEN_EXAMPLES) / example;
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = contents(entry.path());
  return files;
}

std::vector<std::string> command_line(const GoldenCase& c, const std::string& command) {
  std::vector<std::string> args = c.switches;
  args.push_back(command);
  args.push_back("words");
  args.insert(args.end(), c.tex_files.begin(), c.tex_files.end());
  return args;
}

TEST(GoldenCorpus, ExampleBooksAreListedAndMarkedAsKept) {
  const std::vector<GoldenCase> cases = golden_cases();
  ASSERT_FALSE(cases.empty());
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path golden = fs::path(ZORVEN_GOLDEN) / c.name;
    const RunResult built = run_zorven(command_line(c, "b"), example_files(c.example));
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, contents(golden / "b.err"));
    EXPECT_EQ(built.files.at("words.LW"), contents(golden / "words.LW"));
    Files before_marking = example_files(c.example);
    before_marking["words.LW"] = built.files.at("words.LW");
    const RunResult marked = run_zorven(command_line(c, "m"), before_marking);
    ASSERT_EQ(marked.status, 0) << marked.err;
    EXPECT_EQ(marked.err, contents(golden / "m.err"));
    for (const std::string& tex : c.tex_files) {
      const std::string new_name = fs::path(tex).replace_extension(".new").string();
      ASSERT_EQ(marked.files.count(new_name), 1u) << new_name;
      EXPECT_EQ(marked.files.at(new_name), contents(golden / new_name)) << new_name;
    }
  }
}

}  // namespace
