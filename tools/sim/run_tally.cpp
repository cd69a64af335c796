#include "sim/run_tally.h"

#include "sim/json_object.h"


namespace dravnik::sim {

namespace {

std::int64_t answered(const RunTally& tally)
{
    return tally.acknowledged + tally.commands;
}

std::optional<double> perSecond(const RunTally& tally)
{
    if (tally.elapsedMs <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(answered(tally)) * 1000.0 / tally.elapsedMs;
}

std::string milliseconds(std::optional<double> value)
{
    if (!value) {
        return "-";
    }
    return threeDecimals(*value);
}

} // namespace

void RunTally::record(const Reply& reply, double latencyMs)
{
    switch (reply.kind) {
    case ReplyKind::Ack: ++acknowledged; break;
    case ReplyKind::Command: ++commands; break;
    case ReplyKind::Unexpected: ++unexpected; return;
    }
    latency.add(latencyMs);
}

bool RunTally::complete() const
{
    return sent == requested && answered(*this) == sent && heartbeatsAnswered == heartbeatsSent &&
           connectionsFailed == 0;
}

std::string summaryJson(const RunTally& tally, std::string_view mode)
{
    JsonObject latency;
    latency.add("p50", tally.latency.percentile(50)).add("p99", tally.latency.percentile(99)).add("max", tally.latency.max());
    JsonObject summary;
    summary.add("mode", mode)
        .add("requested", tally.requested)
        .add("sent", tally.sent)
        .add("acknowledged", tally.acknowledged)
        .add("commands", tally.commands)
        .add("unanswered", tally.unanswered)
        .add("unexpected", tally.unexpected)
        .add("connections_failed", tally.connectionsFailed)
        .add("heartbeats_sent", tally.heartbeatsSent)
        .add("heartbeats_answered", tally.heartbeatsAnswered)
        .add("latency_ms", latency)
        .add("elapsed_ms", std::optional<double>(tally.elapsedMs))
        .add("replies_per_s", perSecond(tally));
    return summary.text();
}

std::string summaryText(const RunTally& tally)
{
    std::string text = "sent " + std::to_string(tally.sent) + " of " + std::to_string(tally.requested) + ", acknowledged "
        + std::to_string(tally.acknowledged) + ", command replies " + std::to_string(tally.commands) + ", unanswered "
        + std::to_string(tally.unanswered) + "\n";
    if (tally.unexpected > 0 || tally.connectionsFailed > 0) {
        text += "unexpected replies " + std::to_string(tally.unexpected) + ", connections failed "
            + std::to_string(tally.connectionsFailed) + "\n";
    }
    if (tally.heartbeatsSent > 0) {
        text += "heartbeats sent " + std::to_string(tally.heartbeatsSent) + ", answered "
            + std::to_string(tally.heartbeatsAnswered) + "\n";
    }
    text += "reply latency ms: p50 " + milliseconds(tally.latency.percentile(50)) + ", p99 "
        + milliseconds(tally.latency.percentile(99)) + ", max " + milliseconds(tally.latency.max()) + "\n";
    text += "elapsed ms " + milliseconds(tally.elapsedMs) + ", replies per second " + milliseconds(perSecond(tally)) + "\n";
    return text;
}

} // namespace dravnik::sim
