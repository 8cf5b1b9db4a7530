#pragma once

// The shell recipes of a guide, as the tests run them.

#include <string>

#include "cli_runner.h"

namespace tavik::testing {

// The code block after "<!-- recipe: name -->" in the guide at path (from
// the repository's top), or "" when there is none.
inline std::string GuideRecipe(const std::string& guidePath, const std::string& name) {
  const std::string guide = ReadWholeFile(SourcePath(guidePath));
  const std::string marker = "<!-- recipe: " + name + " -->\n```sh\n";
  const std::size_t start = guide.find(marker);
  if (start == std::string::npos) return {};
  const std::size_t body = start + marker.size();
  return guide.substr(body, guide.find("```", body) - body);
}

}  // namespace tavik::testing
