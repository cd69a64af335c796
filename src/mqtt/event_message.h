#pragma once

#include "core/ack_record.h"
#include "core/alarm_queue.h"
#include "core/clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::mqtt {

// A wall-clock time in ISO 8601 with the machine's offset from UTC at that
// moment, e.g. "2026-12-12T11:02:33+02:00".
std::string isoLocalTime(const core::LocalDateTime& time);

// The JSON object published for one journal line: the line as written, its
// number in the day's journal (from 1), the time with its offset, port tag,
// object, event key, its Ukrainian text, category (1..6, 0 for none),
// whether it is a restore, group, zone, the object's address (UTF-8) and,
// when the event came with any, its links, and when the object's card names
// the event's zone or user, "zone_name" or "user_name". A repeat of a line carries the
// same line and number, so subscribers can drop it. Nothing for a line that
// holds no report (not 42 characters).
std::optional<std::string> eventMessage(std::string_view journalLine, int number, std::string_view address,
                                        const std::vector<std::string>& links = {}, std::string_view name = {});

// The JSON object published for one acknowledgement: when it was made, the
// event's journal line, object and event key, how long it waited, and the
// operator, disposition (number and text) and comment, each null when not
// given, so a subscriber can match it to the event published before.
std::string ackMessage(const core::AckRecord& record, std::string_view dispositionText);

// The retained state of one object: its account, address, supervision
// ("heard", "lost"; absent for an object not supervised) and its last event
// as eventMessage gave it.
std::string objectStateMessage(std::string_view account, std::string_view address, std::optional<bool> lost,
                               std::string_view lastEvent);

// How many alarms the queue message lists: the ones to handle next. An
// alarm storm of thousands would otherwise send megabytes to every seat
// every moment.
inline constexpr std::size_t kQueueListed = 1000;

// The retained queue of waiting alarms, in the order they are to be
// handled: {"count" (all that wait), "alarms":[{"line", "object", "event"
// (its text), "since", "priority", "held_by" (the operator, null when
// nobody), "seat"}, ...]}, the first kQueueListed of them.
std::string queueMessage(const std::vector<core::QueuedAlarm>& queue);

} // namespace dravnik::mqtt
