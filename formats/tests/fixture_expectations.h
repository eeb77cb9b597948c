#pragma once
// expected.txt of a fixture script: "key value value ..." per line.

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::formats::testing {

inline std::map<std::string, std::vector<std::string>> read_expectations(const std::string& path) {
  std::map<std::string, std::vector<std::string>> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    while (words >> word) lines[key].push_back(word);
  }
  return lines;
}

}  // namespace tarvelo::formats::testing
