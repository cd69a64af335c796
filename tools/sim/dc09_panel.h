#pragma once

#include "sim/panel_event.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dravnik::sim {

// What a DC-09 communicator sends: the id token, its account, and either
// the data block given as it stands or one made from the panel's event.
struct Dc09PanelOptions {
    bool udp = false;
    std::string token = "ADM-CID";   // ADM-CID, SIA-DCS or NULL
    std::optional<std::string> key;  // AES key bytes (16, 24 or 32): the encrypted form
    std::optional<std::string> data; // the data after "#account|", as it stands
};

// The data block of an event: "QEEE GG ZZZ" for ADM-CID (E/R/P as 1/3/6),
// "riGG/BAZZZ" style for SIA-DCS (the event code given as a SIA code is
// not known here, so a burglary alarm or restore of the zone).
std::string dc09Data(const Dc09PanelOptions& options, const PanelEvent& event);

// The event of a panel's n-th message (from 1): the zone after the one of
// the message before, wrapping past 999, so that successive messages differ
// as a real panel's do (an encrypted message with the content and time
// stamp of one just journaled is taken for a replay). A zone that is not
// three decimal digits stays.
PanelEvent nthEvent(const PanelEvent& event, int n);

// One whole message, LF to CR, numbered `sequence` (1..9999), stamped with
// `utcSeconds`; encrypted with a fresh pad when the options carry a key.
std::string dc09Message(const Dc09PanelOptions& options, const PanelEvent& event, int sequence, std::int64_t utcSeconds);

} // namespace dravnik::sim
