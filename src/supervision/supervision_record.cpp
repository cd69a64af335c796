#include "supervision/supervision_record.h"

#include <charconv>

namespace dravnik::supervision {

SupervisionStep nextStep(const SupervisionRecord& record)
{
    if (record.Counter == record.Period && record.LossFlag == kNormal) {
        return SupervisionStep::Loss;
    }
    if (record.Counter == kNormal && record.LossFlag == kLost) {
        return SupervisionStep::Restore;
    }
    if (record.LossFlag == kNormal) {
        return SupervisionStep::Count;
    }
    return SupervisionStep::Wait;
}

std::string nextCounter(std::string_view counter)
{
    unsigned value = 0;
    std::from_chars(counter.data(), counter.data() + counter.size(), value, 16);
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value + 1, 16).ptr;
    std::string text(digits, end);
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (text.size() < 3) {
        text.insert(0, 3 - text.size(), '0');
    }
    return text.substr(0, 3);
}

} // namespace dravnik::supervision
