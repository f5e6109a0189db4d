// Lists of the format rows in words.
#include "player/FormatText.h"

#include "song/SongFormat.h"

#include <vector>

namespace gf1 {

namespace {

// "a, b and c" (or "or").
std::string sentence(const std::vector<std::string>& items, const char* last) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

std::string formatNames() {
    std::vector<std::string> names;
    for (const SongFormat& format : songFormats()) {
        std::string name(familyName(format));
        bool seen = false;
        for (const std::string& known : names)
            seen = seen || known == name;
        if (!seen) names.push_back(name);
    }
    return sentence(names, "and");
}

std::string formatEndings(bool bold) {
    std::vector<std::string> endings;
    for (const SongFormat& format : songFormats()) {
        std::string ending = format.ending;
        // roff reads a line's leading dot as a request
        if (bold) ending = "\\fB" + std::string(ending[0] == '.' ? "\\&" : "") + ending + "\\fP";
        endings.push_back(ending);
    }
    return sentence(endings, "or");
}

} // namespace gf1
