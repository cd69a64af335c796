#pragma once

#include <optional>
#include <string>
#include <utility>
#include <string_view>

namespace dravnik::mqtt {

// The topics of one desk, all under its prefix:
//   <prefix>/events            every journaled report, in journal order
//   <prefix>/status            "online" while the desk runs, "offline" else (retained)
//   <prefix>/objects/<object>  an object's last event and supervision state (retained)
//   <prefix>/acks              every acknowledgement: who, what was done, the event's line
//   <prefix>/queue             the alarms that wait, in the order to handle them (retained)
//   <prefix>/seats/<seat>/request  an operator seat's requests to the desk
//   <prefix>/seats/<seat>/reply    the desk's answers to that seat
//   <prefix>/seats/<seat>/status   "online" while the seat runs, "offline" as its will (retained)
std::string eventsTopic(std::string_view prefix);
std::string acksTopic(std::string_view prefix);
std::string statusTopic(std::string_view prefix);
std::string queueTopic(std::string_view prefix);
// <seat> is the seat's client id made one topic level (topicLevel); "+" for every seat.
std::string seatTopic(std::string_view prefix, std::string_view seat, std::string_view leaf);
// The seat a seat topic names, and its leaf; nothing for another topic.
std::optional<std::pair<std::string, std::string>> seatOfTopic(std::string_view prefix, std::string_view topic);
std::string objectTopic(std::string_view prefix, std::string_view account);

inline constexpr std::string_view kOnline = "online";
inline constexpr std::string_view kOffline = "offline";
inline constexpr std::string_view kSeatRequest = "request";
inline constexpr std::string_view kSeatReply = "reply";
inline constexpr std::string_view kSeatStatus = "status";

// One topic level made of any bytes: letters, digits, "-" and "_" stay,
// every other byte becomes "%XX", so an odd account can never reach another
// topic, a wildcard or invalid UTF-8.
std::string topicLevel(std::string_view bytes);

} // namespace dravnik::mqtt
