#include "player/StatusLines.h"

namespace gf1 {

namespace {

size_t characters(const std::string& text) {
    size_t count = 0;
    for (char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

} // namespace

std::string StatusLines::cut(const std::string& text, int width) {
    if (width <= 0) return text;
    size_t count = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (count == size_t(width)) return text.substr(0, at);
        ++count;
    }
    return text;
}

std::string StatusLines::fit(const DetailText& detail, int width) {
    if (width <= 0) return detail.head + detail.tail;
    const size_t tail = characters(detail.tail);
    if (tail >= size_t(width)) return cut(detail.tail, width);
    return cut(detail.head, width - int(tail)) + detail.tail;
}

int StatusLines::room() {
    const int columns = console_.columns();
    return columns > 1 ? columns - 1 : columns > 0 ? 1 : 0;
}

void StatusLines::showStatus(const std::string& text) {
    const int width = room();
    const std::string shown = cut(text, width);
    // Cut, it may be shorter than what stood there before.
    console_.write(shown.size() < text.size() ? shown + "\033[K\r" : shown + "\r");
}

void StatusLines::showDetail(const DetailText& detail) {
    detail_ = detail;
    detailShown_ = true;
    console_.write("\n\r" + fit(detail, room()) + "\033[K\033[A\r");
}

void StatusLines::redraw(const std::string& status, const DetailText& detail) {
    console_.write("\r\033[J");
    showStatus(status);
    if (detailShown_ || !(detail == DetailText{})) showDetail(detail);
}

void StatusLines::showWrapped(const std::string& text) {
    const int width = room();
    if (width <= 0) {
        console_.write(text);
        return;
    }
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && characters(line) + 1 + characters(word) > size_t(width)) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + cut(word, width);
        at = end + 1;
    }
    console_.write(out + line);
}

} // namespace gf1
