#include "receivers/sender_address.h"

#include <algorithm>

namespace dravnik::receivers {

core::IpAddress senderAddress(const QHostAddress& address)
{
    // An IPv4 address comes out in its mapped IPv6 form, as the core keeps it.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    core::IpAddress result;
    std::copy(std::begin(bytes.c), std::end(bytes.c), result.bytes.begin());
    return result;
}

} // namespace dravnik::receivers
