/*
 * Holds one shared rule set; concurrent first calls wait for its construction.
 */
#include "tex/texbuiltins.h"

const TexRules& built_in_rules() {
  static const TexRules rules;
  return rules;
}
