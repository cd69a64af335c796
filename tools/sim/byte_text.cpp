#include "sim/byte_text.h"

#include "receivers/hex_text.h"

#include <stdexcept>

namespace dravnik::sim {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void appendHex(std::string& out, unsigned char byte)
{
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 0x0F]);
}

} // namespace

std::string decodeEscapes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) {
            throw std::invalid_argument("a lone backslash ends the text");
        }
        switch (text[i]) {
        case '\\': out.push_back('\\'); break;
        case 'r': out.push_back('\r'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'x': {
            const int high = i + 1 < text.size() ? receivers::hexDigitValue(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? receivers::hexDigitValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw std::invalid_argument("\\x needs two hex digits");
            }
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            break;
        }
        default: throw std::invalid_argument(std::string("unknown escape \\") + text[i]);
        }
    }
    return out;
}

std::string printable(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out.push_back(c);
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += "\\x";
            appendHex(out, byte);
        }
    }
    return out;
}

std::string hexBytes(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        appendHex(out, static_cast<unsigned char>(c));
    }
    return out;
}

} // namespace dravnik::sim
