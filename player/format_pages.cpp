// Build tool: fills the man page and the bash completion with the formats the program reads, so
// they name what the format rows name. Usage: format_pages TEMPLATE OUTPUT
#include "player/FormatText.h"
#include "song/SongFormat.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Each ending as a quoted, case-blind glob for compgen: ".xm" gives '*.[xX][mM]'.
std::string endingPatterns() {
    std::string patterns;
    for (const gf1::SongFormat& format : gf1::songFormats()) {
        std::string pattern = "'*";
        const std::string ending = format.ending;
        if (ending[0] != '.') pattern += '.';
        for (char c : ending) {
            if (c >= 'a' && c <= 'z')
                pattern += std::string("[") + c + char(c - 'a' + 'A') + "]";
            else
                pattern += c;
        }
        patterns += (patterns.empty() ? "" : " ") + pattern + "'";
    }
    return patterns;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: format_pages TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "format_pages: cannot read %s\n", argv[1]);
        return 1;
    }
    replaceAll(text, "@FORMAT_NAMES@", gf1::formatNames());
    replaceAll(text, "@FORMAT_ENDINGS@", gf1::formatEndings(true));
    replaceAll(text, "@ENDING_PATTERNS@", endingPatterns());
    std::ofstream out(argv[2], std::ios::binary);
    out << text;
    if (!out.flush()) {
        std::fprintf(stderr, "format_pages: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
