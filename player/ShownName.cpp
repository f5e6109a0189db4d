#include "player/ShownName.h"

#include <cstdio>

namespace gf1 {

std::string shownName(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (size_t at = 0; at < name.size(); ++at) {
        const auto c = static_cast<unsigned char>(name[at]);
        char escaped[8];
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(c));
            shown += escaped;
        } else if (c == 0xC2 && at + 1 < name.size() &&
                   static_cast<unsigned char>(name[at + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[at + 1]) <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x",
                          unsigned(static_cast<unsigned char>(name[at + 1])));
            shown += escaped;
            ++at;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

} // namespace gf1
