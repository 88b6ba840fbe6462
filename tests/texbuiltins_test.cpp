// The built-in rules of the TeX-aware scanner: for the commands and environments of
// LaTeX, plain TeX and common packages, which words are text and where marks go.
#include "texbuiltins.h"

#include <gtest/gtest.h>

#include <vector>

#include "tex_scan_fixture.h"

namespace {

class TexBuiltIns : public TexScan {};

TEST_F(TexBuiltIns, TextCommandsKeepTheirMarksInPlace) {
  expect_cases({{"\\emph", "\\emph{word}", {"word"}, "\\emph{word\\index{word}}"}}, rules_);
}

}  // namespace
