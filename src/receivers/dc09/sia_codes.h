#pragma once

#include <string>
#include <string_view>

namespace dravnik::receivers {

// A Contact ID event key: qualifier E (new), R (restore) or P (still
// present), and a three-character code.
struct ContactIdKey {
    char qualifier = 'E';
    std::string code;
};

// The Contact ID event a two-letter SIA event code stands for. A code
// without one is never dropped: it keeps its letters behind the digit of
// the category its second letter suggests (A alarm, S supervisory, B/U
// bypass, T/J trouble and anything else a trouble; R, H, J and U restores),
// e.g. "QQ" becomes E3QQ, shown as "some trouble" with the code in sight.
ContactIdKey contactIdForSia(std::string_view siaCode);

// Whether the table knows the code (a fallback was not needed).
bool isMappedSiaCode(std::string_view siaCode);

} // namespace dravnik::receivers
