#pragma once
// Consist files for tests, written from a list of cars.
#include <string>
#include <tuple>
#include <vector>

namespace tarvelo::demo {

using ConsistCar = std::tuple<std::string, std::string, bool, int>;  // folder, file, engine, uid

// A consist file's text, cars from the front.
inline std::string consist_text(const std::string& title, const std::vector<ConsistCar>& cars) {
  std::string text = "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"" + title + "\"\r\n";
  for (const auto& [folder, file, engine, uid] : cars)
    text += std::string("\t\t") + (engine ? "Engine" : "Wagon") + " ( UiD ( " + std::to_string(uid) + " ) " +
            (engine ? "EngineData" : "WagonData") + " ( " + file + " " + folder + " ) )\r\n";
  return text + "\t)\r\n)\r\n";
}

}  // namespace tarvelo::demo
