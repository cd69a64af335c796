#pragma once

#include "core/ack_record.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kAckFileName = "Acks.txt";

// Acks.txt, the record of acknowledgements: one line per acknowledged alarm,
// Windows-1251 with CR LF, appended and synced as the journal is. The file is
// created at the first acknowledgement when it is missing.
class AckLog final {
public:
    explicit AckLog(std::filesystem::path file) : m_path(std::move(file)) {}

    const std::filesystem::path& path() const { return m_path; }

    // All records in one durable write. Throws FileError; none of them is
    // then in the file.
    void append(const std::vector<AckRecord>& records);

private:
    std::filesystem::path m_path;
};

} // namespace dravnik::core
