#include "core/ack_log.h"

#include "core/durable_file.h"

namespace dravnik::core {

void AckLog::append(const std::vector<AckRecord>& records)
{
    if (records.empty()) {
        return;
    }
    std::string lines;
    for (const AckRecord& record : records) {
        lines += composeAckLine(record);
        lines += "\r\n";
    }
    AppendFile file(m_path, IfMissing::Create);
    appendLinesDurably(file, lines);
}

} // namespace dravnik::core
