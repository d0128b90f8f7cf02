#include "print/page_lines.h"

#include <cstdlib>

namespace print {

namespace {

constexpr int kFirstChannel = 10001;
constexpr int kLastChannel = 10012;

}  // namespace

LineMoves PlanLine(PageLines& page, int lineFeed) {
    LineMoves moves;
    const int magnitude = std::abs(lineFeed);
    if (magnitude == kNoMove) {
        return moves;
    }
    if (magnitude < static_cast<int>(kPageBreak)) {
        page.counter += magnitude;
        if (lineFeed < 0) {
            moves.before.push_back(static_cast<unsigned>(magnitude));
        } else {
            moves.hasAfter = true;
            moves.after = static_cast<unsigned>(magnitude);
        }
        return moves;
    }
    if (magnitude == static_cast<int>(kPageBreak)) {
        page.counter = 1;
        if (lineFeed < 0) {
            moves.before.push_back(kPageBreak);
        } else {
            moves.hasAfter = true;
            moves.after = kPageBreak;
        }
        return moves;
    }
    if (magnitude >= kFirstChannel && magnitude <= kLastChannel) {
        const int stop = page.stops[static_cast<size_t>(magnitude - kFirstChannel)];
        const int line = stop > 0 ? stop : 1;
        if (page.counter < line) {
            moves.before.push_back(static_cast<unsigned>(line - page.counter));
        } else if (page.counter > line) {
            moves.before.push_back(kPageBreak);
            if (line > 1) {
                moves.before.push_back(static_cast<unsigned>(line - 1));
            }
        }
        page.counter = line;
        return moves;
    }
    // Any other value is a page break before the text.
    page.counter = 1;
    moves.before.push_back(kPageBreak);
    return moves;
}

std::string AdvanceBytes(PageLines& page, unsigned n) {
    std::string bytes;
    if (n >= kPageBreak) {
        bytes = "\r\f";
    } else if (n > 0) {
        bytes = "\r" + std::string(n, '\n');
    } else if (page.columns > 0) {
        bytes = "\r";
    }
    page.columns = 0;
    return bytes;
}

}  // namespace print
