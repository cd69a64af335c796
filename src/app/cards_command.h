#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// "dravnik cards make [--workdir DIR]": a card in Cards/ for every object
// of Objects.txt that has none, with its name and address; returns the exit
// status.
int runCardsCommand(const std::vector<std::string>& arguments);

} // namespace dravnik::app
