#pragma once

#include <QString>

#include <string_view>

namespace dravnik::app {

// A file dialog filter written as description|pattern pairs
// ("Dravnik Table.dvk|*.dvk") in Qt's form ("Dravnik Table.dvk (*.dvk)").
// Several patterns of one pair, separated by ';', stay together.
QString qtFileFilter(std::string_view pairs);

} // namespace dravnik::app
