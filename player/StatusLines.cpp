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

void StatusLines::showStatus(const char* text) {
    const std::string whole = text;
    const std::string shown = cut(whole, room());
    // Cut, it may be shorter than what stood there before.
    console_.write(shown.size() < whole.size() ? shown + "\033[K\r" : shown + "\r");
}

void StatusLines::showDetail(const DetailText& detail) {
    detail_ = detail;
    detailShown_ = true;
    console_.write("\n\r" + fit(detail, room()) + "\033[K\033[A\r");
}

void StatusLines::refresh() {
    if (!detailOf_) return;
    const DetailText now = detailOf_();
    if (!detailShown_ || !(now == detail_)) showDetail(now);
}

void StatusLines::redraw(const char* status) {
    console_.write("\r\033[J");
    showStatus(status);
    if (detailOf_) showDetail(detailOf_());
}

void StatusLines::showKeys(const char* keys) {
    const int width = room();
    const std::string text = keys;
    std::string out = width > 0 ? "\r\033[J" : "\n"; // over the status lines, drawn again below
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at;
        while (end < text.size() && text[end] != ' ')
            ++end;
        const std::string word = text.substr(at, end - at);
        if (width > 0 && !line.empty() && characters(line) + 1 + characters(word) > size_t(width)) {
            out += line + "\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += cut(word, width);
        at = end + 1;
    }
    // A blank line above the status line again, as below the hint.
    console_.write(out + line + "\n\n");
    detailShown_ = false;
}

} // namespace gf1
