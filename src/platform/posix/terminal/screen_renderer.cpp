#include "screen_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr uint16_t kDefaultAttribute = 0x07;  // light grey on black: the terminal's defaults
constexpr int kMinimumErase = 3;              // fewer blanks are cheaper sent than erased (CSI K)

void appendNumber(std::string& out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) out += digits[--count];
}

// CSI n final, n left out when 1.
void appendControlSequence(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) appendNumber(out, n);
  out += final;
}

// The ANSI colour number of a Windows colour (blue 1, green 2, red 4 → red 1, green 2, blue 4).
int ansiColour(int windowsColour) {
  return ((windowsColour & 4) ? 1 : 0) | (windowsColour & 2) | ((windowsColour & 1) ? 4 : 0);
}

// SGR for a Windows attribute. Light grey on black is the terminal's default colours; any
// other is set from a reset, bright colours by the aixterm numbers.
void appendSelectGraphicRendition(std::string& out, uint16_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  if (foreground == 7 && background == 0) {
    out += "\x1b[m";
    return;
  }
  out += "\x1b[0";
  if (foreground != 7) {
    out += ';';
    appendNumber(out, ((foreground & 8) ? 90 : 30) + ansiColour(foreground));
  }
  if (background != 0) {
    out += ';';
    appendNumber(out, ((background & 8) ? 100 : 40) + ansiColour(background));
  }
  out += 'm';
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalEncoding& encoding, int rows, int columns)
    : encoding_(encoding),
      rows_(rows),
      columns_(columns),
      shown_(rows, columns),
      shownEnd_(static_cast<size_t>(rows), 0) {}

void ScreenRenderer::invalidate() {
  screenKnown_ = false;
}

void ScreenRenderer::frameLost() {
  screenKnown_ = false;
  cursorKnown_ = false;
  attribute_ = -1;
  modesKnown_ = false;
}

const std::string& ScreenRenderer::frame(const ScreenBuffer& buffer, CellPosition cursor,
                                         TerminalSize size) {
  out_.clear();
  if (size.rows <= 0 || size.columns <= 0) return out_;
  const View view = viewFor(cursor, size);
  if (!view.samePart(view_)) screenKnown_ = false;
  view_ = view;
  // Only the buffer's changes can differ from what the terminal shows, unless the terminal
  // starts afresh after having shown something, or has rows the buffer moved.
  bool everyCell = false;
  if (!screenKnown_) {
    everyCell = !firstFrame_;
    startScreen();
  } else if (buffer.rowsMovedUp() > 0) {
    everyCell = !applyScroll(buffer.rowsMovedUp());
  }
  firstFrame_ = false;

  const int top = view_.top;
  const int bottom = view_.top + view_.rows - 1;
  const int left = view_.left;
  const int right = view_.left + view_.columns - 1;
  if (everyCell) {
    for (int row = top; row <= bottom; ++row) drawRow(buffer, row, left, right + 1);
  } else {
    const int last = std::min(buffer.lastChangedRow(), bottom);
    for (int row = std::max(buffer.firstChangedRow(), top); row <= last; ++row) {
      const ScreenBuffer::ColumnSpan changed = buffer.changedColumns(row);
      const int first = std::max(changed.first, left);
      const int end = std::min(changed.last, right) + 1;
      if (first < end) drawRow(buffer, row, first, end);
    }
  }
  moveCursor(std::clamp<int>(cursor.row - top, 0, view_.rows - 1),
             std::clamp<int>(cursor.column - left, 0, view_.columns - 1));
  return out_;
}

// Automatic wrapping is put back too if a lost frame may have left it off.
const std::string& ScreenRenderer::restoreColours() {
  out_.clear();
  if (!modesKnown_) out_ += "\x1b[?7h";
  if (attribute_ != kDefaultAttribute && attribute_ != -1) useAttribute(kDefaultAttribute);
  return out_;
}

// The part that holds the cursor: the last one if the cursor is still in it, otherwise moved
// no further than the cursor needs.
ScreenRenderer::View ScreenRenderer::viewFor(CellPosition cursor, TerminalSize size) const {
  View view;
  view.terminal = size;
  view.rows = std::min(rows_, size.rows);
  view.columns = std::min(columns_, size.columns);
  auto follow = [](int start, int length, int cursorAt, int total) {
    if (cursorAt < start) start = cursorAt;
    if (cursorAt >= start + length) start = cursorAt - length + 1;
    return std::clamp(start, 0, total - length);
  };
  view.top = follow(view_.top, view.rows, cursor.row, rows_);
  view.left = follow(view_.left, view.columns, cursor.column, columns_);
  return view;
}

// The first frame (and the first after a resize) erases the screen in the default colours:
// cheaper than sending blanks, and nothing of the old screen can show through.
void ScreenRenderer::startScreen() {
  if (!modesKnown_) {
    out_ += "\x1b[?7h";
    modesKnown_ = true;
  }
  if (attribute_ != kDefaultAttribute) {
    out_ += "\x1b[m";
    attribute_ = kDefaultAttribute;
  }
  out_ += "\x1b[H\x1b[J";
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorKnown_ = true;
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < shownEnd_[row]; ++column) shown_.set(row, column, Cell{});
    shownEnd_[row] = 0;
  }
  screenKnown_ = true;
}

// The buffer moved its rows up by `rows`; the terminal's rows are moved the same way, so that
// the rows the buffer moved need not be sent again. Deleting lines at the top moves the rows
// below up and brings blank rows in at the bottom; unlike a line feed on the last row it puts
// nothing into the terminal's scroll-back. It moves whole terminal rows, so it is right only
// while the terminal is as large as the buffer; otherwise (false) the frame repaints what it
// shows cell by cell. Nothing is sent while the terminal shows only blanks, which move into
// blanks, or when every row was filled anew (the buffer reports them all changed).
bool ScreenRenderer::applyScroll(int rows) {
  if (rows >= rows_) return true;
  if (view_.terminal.rows != rows_ || view_.terminal.columns != columns_) return false;
  if (std::all_of(shownEnd_.begin(), shownEnd_.end(), [](int end) { return end == 0; })) {
    return true;
  }
  useAttribute(kDefaultAttribute);
  moveCursor(0, 0);
  appendControlSequence(out_, rows, 'M');
  const auto bottom = static_cast<int16_t>(rows_ - 1);
  const auto right = static_cast<int16_t>(columns_ - 1);
  // Every row moves, the top ones off the screen; the bottom ones are left blank.
  shown_.scroll({0, 0, right, bottom}, {0, 0, right, bottom}, {0, static_cast<int16_t>(-rows)},
                Cell{});
  std::rotate(shownEnd_.begin(), shownEnd_.begin() + rows, shownEnd_.end());
  std::fill(shownEnd_.end() - rows, shownEnd_.end(), 0);
  return true;
}

// Draws the changed cells of a row from `first` up to `end` (buffer columns). Beyond `end`
// the terminal shows what the buffer holds, so an erase to the end of the row is weighed from
// what is shown there.
void ScreenRenderer::drawRow(const ScreenBuffer& buffer, int row, int first, int end) {
  const Cell* const wanted = buffer.row(row);
  const Cell* const shownRow = shown_.row(row);
  int lastNonBlank = end - 1;  // of the wanted cells, from `first` on
  while (lastNonBlank >= first && wanted[lastNonBlank] == Cell{}) --lastNonBlank;
  const int tailEnd = std::min(shownEnd_[row], view_.left + view_.columns);
  bool blankBeyond = true;  // the shown cells from `end` to the right edge are blank
  for (int column = end; column < tailEnd && blankBeyond; ++column) {
    blankBeyond = shownRow[column] == Cell{};
  }
  for (int column = first; column < end; ++column) {
    const Cell& cell = wanted[column];
    if (cell == shownRow[column]) continue;
    if (column > lastNonBlank && blankBeyond && shownBlanksToErase(row, column) >= kMinimumErase) {
      eraseRest(row, column);
      return;
    }
    drawCell(cell, row, column);
  }
}

// How many shown cells an erase from `column` to the terminal's right edge would blank, counted
// up to the few that make it worth it.
int ScreenRenderer::shownBlanksToErase(int row, int column) const {
  const Cell* const shownRow = shown_.row(row);
  const int end = std::min(shownEnd_[row], view_.left + view_.columns);
  int changed = 0;
  for (int c = column; c < end && changed < kMinimumErase; ++c) {
    if (shownRow[c] != Cell{}) ++changed;
  }
  return changed;
}

void ScreenRenderer::eraseRest(int row, int column) {
  moveCursor(row - view_.top, column - view_.left);
  useAttribute(kDefaultAttribute);
  out_ += "\x1b[K";
  for (int c = column; c < shownEnd_[row]; ++c) shown_.set(row, c, Cell{});
  shownEnd_[row] = std::min(shownEnd_[row], column);
}

// After a character in the last column the terminal waits to wrap (or, on some, has wrapped):
// its cursor is not to be trusted until it is placed again. The bottom right cell is written
// with automatic wrapping off, so no terminal scrolls on it.
void ScreenRenderer::drawCell(const Cell& cell, int row, int column) {
  const int terminalRow = row - view_.top;
  const int terminalColumn = column - view_.left;
  moveCursor(terminalRow, terminalColumn);
  useAttribute(cell.attribute);
  const bool bottomRight =
      terminalRow == view_.terminal.rows - 1 && terminalColumn == view_.terminal.columns - 1;
  if (bottomRight) out_ += "\x1b[?7l";
  encoding_.appendEncoded(cell.character, out_);
  if (bottomRight) out_ += "\x1b[?7h";
  show(row, column, cell);
  if (terminalColumn == view_.terminal.columns - 1) {
    cursorKnown_ = false;
  } else {
    cursorColumn_ = terminalColumn + 1;
  }
}

void ScreenRenderer::show(int row, int column, const Cell& cell) {
  shown_.set(row, column, cell);
  if (cell != Cell{}) shownEnd_[row] = std::max(shownEnd_[row], column + 1);
}

void ScreenRenderer::useAttribute(uint16_t attribute) {
  if (attribute_ == attribute) return;
  appendSelectGraphicRendition(out_, attribute);
  attribute_ = attribute;
}

void ScreenRenderer::Move::add(std::string_view text) {
  if (tooLong || length + text.size() > kCapacity) {
    tooLong = true;
    return;
  }
  text.copy(bytes + length, text.size());
  length += text.size();
}

void ScreenRenderer::Move::addNumber(int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) add(digits[--count]);
}

void ScreenRenderer::Move::addSequence(int n, char final) {
  add("\x1b[");
  if (n != 1) addNumber(n);
  add(final);
}

// The shortest of: nothing, an absolute position (CUP), a move along the row, a move up or down
// (CUU, CUD) and then along the row, or a carriage return with line feeds and then along the
// row. A line feed is used only in the left column, where it means the same whether or not the
// terminal adds a carriage return to it.
void ScreenRenderer::moveCursor(int row, int column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  Move best;
  best.add("\x1b[");
  if (row != 0 || column != 0) best.addNumber(row + 1);
  if (column != 0) {
    best.add(';');
    best.addNumber(column + 1);
  }
  best.add('H');
  if (cursorKnown_) {
    auto consider = [&best](const Move& candidate) {
      if (candidate.size() < best.size()) best = candidate;
    };
    auto then = [](Move first, const Move& second) {
      first.add(second.view());
      if (second.tooLong) first.tooLong = true;
      return first;
    };
    if (row == cursorRow_) {
      consider(horizontalMove(row, cursorColumn_, column));
      if (column < cursorColumn_) {
        Move back;
        back.add('\r');
        consider(then(back, horizontalMove(row, 0, column)));
      }
    } else {
      const int rows = row - cursorRow_;
      Move vertical;
      vertical.addSequence(std::abs(rows), rows > 0 ? 'B' : 'A');
      consider(then(vertical, horizontalMove(row, cursorColumn_, column)));
      if (rows > 0 && static_cast<size_t>(rows) < best.size()) {
        Move feeds;
        if (cursorColumn_ != 0) feeds.add('\r');
        for (int i = 0; i < rows; ++i) feeds.add('\n');
        consider(then(feeds, horizontalMove(row, 0, column)));
      }
    }
  }
  out_ += best.view();
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorKnown_ = true;
}

// Along the row (terminal columns): a carriage return to the left column, backspaces or CUB to the
// left, and to the right CUF or the cells in between sent again, whichever is shorter (they are on
// screen already, so sending them changes nothing).
ScreenRenderer::Move ScreenRenderer::horizontalMove(int row, int from, int to) const {
  Move move;
  if (from == to) return move;
  if (to == 0) {
    move.add('\r');
    return move;
  }
  if (to < from) {
    const int columns = from - to;
    if (columns < 4) {
      for (int i = 0; i < columns; ++i) move.add('\b');
    } else {
      move.addSequence(columns, 'D');
    }
    return move;
  }
  move.addSequence(to - from, 'C');
  resent_.clear();
  for (int column = from; column < to && resent_.size() < move.size(); ++column) {
    const Cell& cell = shown_.at(row + view_.top, column + view_.left);
    if (cell.attribute != attribute_) return move;
    encoding_.appendEncoded(cell.character, resent_);
  }
  if (resent_.size() < move.size()) {
    Move again;
    again.add(resent_);
    return again;
  }
  return move;
}
