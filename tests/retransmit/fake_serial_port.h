#pragma once

#include "core/serial_port.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace dravnik::testing {

// A serial port in memory: the test queues what the station sends and reads
// what the desk wrote.
class FakeSerialPort final : public core::SerialPort {
public:
    std::vector<std::string> written;
    std::optional<std::string> openError; // open() throws this
    bool failWrites = false;
    int opens = 0;

    bool open() override
    {
        if (openError) {
            throw core::SerialError(*openError);
        }
        opens += m_open ? 0 : 1;
        m_open = true;
        return true;
    }
    bool close() override
    {
        m_open = false;
        m_chunks.clear();
        return true;
    }
    bool connected() const override { return m_open; }
    void setPortName(const std::string& name) override { m_name = name; }
    std::string portName() const override { return m_name; }
    void setBaudRate(int bitsPerSecond) override { m_rate = bitsPerSecond; }
    int baudRate() const override { return m_rate; }
    void write(std::string_view bytes) override
    {
        if (failWrites || !m_open) {
            throw core::SerialError(core::kSerialWriteFailed);
        }
        written.emplace_back(bytes);
    }
    std::string read(std::size_t maxBytes) override
    {
        if (m_chunks.empty()) {
            return {};
        }
        std::string part = m_chunks.front().substr(0, maxBytes);
        m_chunks.front().erase(0, maxBytes);
        if (m_chunks.front().empty()) {
            m_chunks.pop_front();
        }
        return part;
    }

    // A chunk arrives from the far end.
    void arrive(std::string chunk)
    {
        m_chunks.push_back(std::move(chunk));
        received();
    }
    bool waiting() const { return !m_chunks.empty(); }

private:
    bool m_open = false;
    std::string m_name = "COM2";
    int m_rate = 9600;
    std::deque<std::string> m_chunks;
};

} // namespace dravnik::testing
