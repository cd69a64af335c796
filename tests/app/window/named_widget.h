#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace dravnik::testing {

// A widget under `root` by its object name; a test that names one that is
// not there fails with the name.
template <typename W>
W& namedWidget(const QObject& root, const char* name)
{
    W* found = root.findChild<W*>(QString::fromUtf8(name));
    if (found == nullptr) {
        throw std::logic_error(std::string("no widget named ") + name);
    }
    return *found;
}

} // namespace dravnik::testing
