#pragma once

#include <cstdint>
#include <string_view>

namespace dravnik::receivers {

// The CRC of a DC-09 message: CRC-16 with the polynomial 0x8005 taken bit by
// bit from the least significant end, starting from 0 (the "ARC" variant),
// over the bytes from the opening quote of the id token to the last byte
// before CR. `crc` continues a CRC already taken over the bytes before.
std::uint16_t dc09Crc(std::string_view bytes, std::uint16_t crc = 0);

} // namespace dravnik::receivers
