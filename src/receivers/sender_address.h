#pragma once

#include "core/ip_address.h"

#include <QHostAddress>

namespace dravnik::receivers {

// A socket's peer as the allow-list and the connection limit see it.
core::IpAddress senderAddress(const QHostAddress& address);

} // namespace dravnik::receivers
