#include "receivers/dc09/links.h"

#include "core/text_lines.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace dravnik::receivers {
namespace {

constexpr std::size_t kMaxLinkLength = 1024;
constexpr std::array<std::string_view, 3> kSchemes = {"http://", "https://", "rtsp://"};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithScheme(std::string_view item)
{
    return std::any_of(kSchemes.begin(), kSchemes.end(), [item](std::string_view scheme) {
        return item.size() > scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), item.begin(), [](char a, char b) { return a == lower(b); });
    });
}

bool isLink(std::string_view item)
{
    return item.size() <= kMaxLinkLength && startsWithScheme(item) &&
           std::all_of(item.begin(), item.end(), [](char c) { return c > ' ' && c < '\x7F'; });
}

} // namespace

std::vector<std::string> dc09Links(const std::vector<std::string>& extended)
{
    std::vector<std::string> links;
    for (const std::string& block : extended) {
        // The first letter names the block.
        std::string_view items = block.empty() ? std::string_view{} : std::string_view(block).substr(1);
        while (!items.empty() && links.size() < kMaxLinks) {
            const std::size_t comma = items.find(',');
            const std::string_view item = core::trimmed(items.substr(0, comma));
            items.remove_prefix(comma == std::string_view::npos ? items.size() : comma + 1);
            if (isLink(item)) {
                links.emplace_back(item);
            }
        }
    }
    return links;
}

} // namespace dravnik::receivers
