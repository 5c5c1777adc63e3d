// The layering of the sources, read from their #include lines: each folder
// may include only the folders beneath it (and itself).
#pragma once

#include <string>
#include <vector>

namespace layers {

// One include that breaks the rules: "file:line includes target".
struct Violation {
    std::string file;
    int line;
    std::string target;
};

// Every rule-breaking include of the checked folders under `root`. An include
// names a project file when its first path component is one of the project's
// top folders, when it lies beside the including file, or when it is a public
// header of include/; anything else is a system header and is not checked.
std::vector<Violation> FindViolations(const std::string& root);

std::string Describe(const Violation& v);

}  // namespace layers
