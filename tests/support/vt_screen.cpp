/*
 * Interprets a stream of terminal output and keeps the screen it would produce. Bytes go through
 * byte(), a state machine that decodes UTF-8 text for character() and collects the parameters of
 * escape sequences for control(). Both change the same cells, cursor and attribute, with colours
 * stored as Windows attributes. Input it has no meaning for clears understood_ and processing goes
 * on, so a caller can check that flag after feeding.
 */
#include "support/vt_screen.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The ANSI colour number of a Windows colour, and back: the same exchange of red and blue.
int windowsColour(int ansi) {
  // Bits 0 and 2 change places and bit 1 stays: 1 becomes 4, 3 becomes 6, and 2 and 7 stay as they
  // are.
  return ((ansi & 1) ? 4 : 0) | (ansi & 2) | ((ansi & 4) ? 1 : 0);
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte takes the high bits and each following byte six more: U+042F gives 0xC0 | 0x10
    // = 0xD0 and 0x80 | 0x2F = 0xAF.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

VtScreen::VtScreen(int rows, int columns, Cell initial)
    : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows) * columns, initial) {}

void VtScreen::reset(int rows, int columns, Cell initial) {
  // The vector is taken out first because the assignment of a new screen below would replace it.
  // assign() can then reuse its memory when the new size fits.
  std::vector<Cell> cells = std::move(cells_);
  cells.assign(static_cast<size_t>(rows) * columns, initial);
  *this = VtScreen(0, 0);  // every other member as a new screen has it; no cells, no allocation
  rows_ = rows;
  columns_ = columns;
  cells_ = std::move(cells);
}

void VtScreen::feed(std::string_view bytes) {
  // The state lives in members, so a sequence or a UTF-8 character may be split between two calls.
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative.
  for (const char b : bytes) byte(static_cast<uint8_t>(b));
}

std::vector<std::string> VtScreen::text() const {
  std::vector<std::string> rows;
  for (int row = 0; row < rows_; ++row) {
    std::string line;
    for (int column = 0; column < columns_; ++column) appendUtf8(line, at(row, column).character);
    rows.push_back(line);
  }
  return rows;
}

void VtScreen::byte(uint8_t b) {
  // ESC inside an unfinished sequence drops it and starts afresh. In the ground state it is left
  // to the switch below, so that a cut-off UTF-8 character is dealt with first.
  if (b == 0x1B && state_ != State::Ground) {
    state_ = State::Escape;
    return;
  }
  if (state_ == State::Escape) {
    if (b == '[') {
      state_ = State::Sequence;
      privateMarker_ = false;
      badSequence_ = false;
      // -1 means "not given", which parameter() turns into the command's default. One empty
      // parameter exists from the start, so digits always have a place to go.
      parameters_[0] = -1;
      parameterCount_ = 1;
    } else {
      understood_ = false;
      state_ = State::Ground;
    }
    return;
  }
  if (state_ == State::Sequence) {
    if (b >= 0x40 && b <= 0x7E) {
      state_ = State::Ground;
      control(static_cast<char>(b));
    } else if (b >= '0' && b <= '9') {
      int& p = parameters_[parameterCount_ - 1];
      // The cap keeps a long run of digits from overflowing the int.
      p = std::min((p < 0 ? 0 : p) * 10 + (b - '0'), 100000);
    } else if (b == ';' && parameterCount_ < kMostParameters) {
      parameters_[parameterCount_++] = -1;
    } else if (b == '?' && parameterCount_ == 1 && parameters_[0] < 0 && !privateMarker_) {
      privateMarker_ = true;
    } else if (b >= 0x20 && b < 0x40) {
      // A malformed sequence is still read up to its final byte, where control() refuses it;
      // leaving at once would print the rest as text. A separator beyond the last parameter slot
      // ends up here too.
      badSequence_ = true;
    } else {
      understood_ = false;
      state_ = State::Ground;
    }
    return;
  }
  if (utf8Left_ > 0) {
    if ((b & 0xC0) != 0x80) {
      // The broken character shows as U+FFFD, and the byte that cut it short then goes on to be
      // handled in its own right.
      utf8Left_ = 0;
      character(U'\uFFFD');
    } else {
      utf8_ = (utf8_ << 6) | (b & 0x3F);
      if (--utf8Left_ == 0) character(utf8_);
      return;
    }
  }
  switch (b) {
    case 0x1B: state_ = State::Escape; return;
    case '\r':
      cursorColumn_ = 0;
      // Dropping the pending wrap lets a full row followed by CR LF move down one row and not two.
      wrapPending_ = false;
      return;
    case '\n':
      lineFeed();
      wrapPending_ = false;
      return;
    case '\b':
      if (cursorColumn_ > 0) --cursorColumn_;
      wrapPending_ = false;
      return;
    default: break;
  }
  if (b < 0x20 || b == 0x7F) {
    understood_ = false;
  } else if (b < 0x80) {
    character(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    // The lead byte tells how many bytes follow: one up to 0xDF, two up to 0xEF, three up to 0xF4.
    // The mask keeps its payload bits.
    utf8Left_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    utf8_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
  } else {
    understood_ = false;
  }
}

void VtScreen::character(char32_t c) {
  // The wrap waits for the next character: in 80 columns the 80th stays on its row with the cursor
  // on it, and the 81st moves down first. With autowrap off, further characters overwrite the last
  // column.
  if (wrapPending_) {
    cursorColumn_ = 0;
    lineFeed();
    wrapPending_ = false;
  }
  cells_[cursorRow_ * columns_ + cursorColumn_] = {c, attribute_};
  if (cursorColumn_ < columns_ - 1) {
    ++cursorColumn_;
  } else if (autowrap_) {
    wrapPending_ = true;
  }
}

void VtScreen::lineFeed() {
  if (cursorRow_ < rows_ - 1) {
    ++cursorRow_;
    return;
  }
  const int saved = cursorRow_;
  // deleteRows works from the cursor's row, so the cursor goes to the top for a moment to scroll
  // the whole screen up by one.
  cursorRow_ = 0;
  deleteRows(1);
  cursorRow_ = saved;
}

int VtScreen::parameter(size_t index, int otherwise) const {
  if (index >= parameterCount_ || parameters_[index] < 0) return otherwise;
  return parameters_[index];
}

void VtScreen::control(char final) {
  if (badSequence_) {
    understood_ = false;
    return;
  }
  if (privateMarker_) {
    if (parameterCount_ == 1 && parameters_[0] == 7 && (final == 'l' || final == 'h')) {
      autowrap_ = final == 'h';
      wrapPending_ = false;
    } else {
      understood_ = false;
    }
    return;
  }
  // A count of 0 acts as 1, like a missing one.
  const int n = std::max(parameter(0, 1), 1);
  switch (final) {
    case 'H':
      // Positions count from 1 and are held to the screen: "5;10" goes to row 4, column 9, and 0
      // is taken as 1.
      cursorRow_ = std::clamp(parameter(0, 1), 1, rows_) - 1;
      cursorColumn_ = std::clamp(parameter(1, 1), 1, columns_) - 1;
      break;
    case 'A': cursorRow_ = std::max(cursorRow_ - n, 0); break;
    case 'B': cursorRow_ = std::min(cursorRow_ + n, rows_ - 1); break;
    case 'C': cursorColumn_ = std::min(cursorColumn_ + n, columns_ - 1); break;
    case 'D': cursorColumn_ = std::max(cursorColumn_ - n, 0); break;
    case 'J':
      if (parameter(0, 0) != 0) understood_ = false;
      eraseCells(cursorRow_, cursorColumn_, columns_);
      for (int row = cursorRow_ + 1; row < rows_; ++row) eraseCells(row, 0, columns_);
      break;
    case 'K':
      if (parameter(0, 0) != 0) understood_ = false;
      eraseCells(cursorRow_, cursorColumn_, columns_);
      break;
    case 'M': deleteRows(n); break;
    case 'm': selectGraphicRendition(); break;
    default: understood_ = false; break;
  }
  wrapPending_ = false;
}

// Erased cells take the current background, as on a terminal with background colour erase.
void VtScreen::eraseCells(int row, int from, int to) {
  // The foreground goes back to 7: attribute 0x1E gives blanks of 0x17.
  const Cell blank{U' ', static_cast<uint16_t>((attribute_ & 0xF0) | 0x07)};
  for (int column = from; column < to; ++column) cells_[row * columns_ + column] = blank;
}

void VtScreen::deleteRows(int count) {
  // In 25 rows with the cursor at row 10, deleting 3 moves rows 13 to 24 up to 10 to 21 and blanks
  // 22 to 24. The limit keeps the source from starting past the end of the cells.
  count = std::min(count, rows_ - cursorRow_);
  const auto begin = cells_.begin() + cursorRow_ * columns_;
  std::move(begin + count * columns_, cells_.end(), begin);
  for (int row = rows_ - count; row < rows_; ++row) eraseCells(row, 0, columns_);
  cursorColumn_ = 0;
}

void VtScreen::selectGraphicRendition() {
  // Starting from the current colours lets a sequence change one and keep the other. Parameters
  // apply from left to right, and a missing one is 0, so an empty list resets to 0x07. "97;44"
  // gives foreground 15 and background 1, which is 0x1F.
  int foreground = attribute_ & 0x0F;
  int background = (attribute_ >> 4) & 0x0F;
  for (size_t i = 0; i < parameterCount_; ++i) {
    const int p = parameter(i, 0);
    if (p == 0) {
      foreground = 7;
      background = 0;
    } else if (p >= 30 && p <= 37) {
      foreground = windowsColour(p - 30);
    } else if (p >= 90 && p <= 97) {
      foreground = 8 | windowsColour(p - 90);
    } else if (p >= 40 && p <= 47) {
      background = windowsColour(p - 40);
    } else if (p >= 100 && p <= 107) {
      background = 8 | windowsColour(p - 100);
    } else {
      understood_ = false;
    }
  }
  attribute_ = static_cast<uint16_t>((background << 4) | foreground);
}
