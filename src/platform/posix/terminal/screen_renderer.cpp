#include "platform/posix/terminal/screen_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr uint16_t kDefaultAttribute = 0x07;  // light grey on black: the terminal's defaults
constexpr int kMinimumErase = 3;              // fewer blanks are cheaper sent than erased (CSI K)

std::string controlSequence(int n, char final) {
  return "\x1b[" + (n == 1 ? std::string() : std::to_string(n)) + final;
}

// The ANSI colour number of a Windows colour (blue 1, green 2, red 4 → red 1, green 2, blue 4).
int ansiColour(int windowsColour) {
  return ((windowsColour & 4) ? 1 : 0) | (windowsColour & 2) | ((windowsColour & 1) ? 4 : 0);
}

// SGR for a Windows attribute. Light grey on black is the terminal's default colours; any
// other is set from a reset, bright colours by the aixterm numbers.
std::string selectGraphicRendition(uint16_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  if (foreground == 7 && background == 0) return "\x1b[m";
  std::string sequence = "\x1b[0";
  if (foreground != 7) {
    const int base = (foreground & 8) ? 90 : 30;
    sequence += ";" + std::to_string(base + ansiColour(foreground));
  }
  if (background != 0) {
    const int base = (background & 8) ? 100 : 40;
    sequence += ";" + std::to_string(base + ansiColour(background));
  }
  return sequence + "m";
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalEncoding& encoding, int rows, int columns)
    : encoding_(encoding),
      rows_(rows),
      columns_(columns),
      shown_(static_cast<size_t>(rows) * columns, Cell{}) {}

void ScreenRenderer::scrolledUp(int rows) {
  pendingScroll_ = std::min(pendingScroll_ + rows, rows_);
}

void ScreenRenderer::invalidate() {
  screenKnown_ = false;
}

std::string ScreenRenderer::frame(const CellGrid& grid, CellPosition cursor, TerminalSize size) {
  out_.clear();
  if (size.rows <= 0 || size.columns <= 0) return out_;
  // Only rows the grid changed can differ from what the terminal shows, unless the terminal
  // starts afresh or has scrolled.
  const bool everyRow = !screenKnown_ || pendingScroll_ > 0;  // every cell, in fact
  if (!screenKnown_) {
    startScreen();
  } else if (pendingScroll_ > 0) {
    applyScroll(grid, size);
  }
  pendingScroll_ = 0;

  const int rows = std::min(rows_, size.rows);
  const int columns = std::min(columns_, size.columns);
  const int top = everyRow ? 0 : std::max(grid.firstChangedRow(), 0);
  const int bottom = everyRow ? rows - 1 : std::min(grid.lastChangedRow(), rows - 1);
  const int left = everyRow ? 0 : std::max(grid.firstChangedColumn(), 0);
  const int right = everyRow ? columns - 1 : std::min(grid.lastChangedColumn(), columns - 1);
  for (int row = top; row <= bottom; ++row) drawRow(grid, row, left, right + 1, size);
  moveCursor(std::clamp<int>(cursor.row, 0, size.rows - 1),
             std::clamp<int>(cursor.column, 0, size.columns - 1));
  return out_;
}

std::string ScreenRenderer::restoreColours() {
  out_.clear();
  if (attribute_ != kDefaultAttribute && attribute_ != -1) useAttribute(kDefaultAttribute);
  return out_;
}

// The first frame (and the first after a resize) erases the screen in the default colours:
// cheaper than sending blanks, and nothing of the old screen can show through.
void ScreenRenderer::startScreen() {
  if (attribute_ != kDefaultAttribute) {
    out_ += "\x1b[m";
    attribute_ = kDefaultAttribute;
  }
  out_ += "\x1b[H\x1b[J";
  cursorRow_ = 0;
  cursorColumn_ = 0;
  cursorKnown_ = true;
  if (!shownBlank_) std::fill(shown_.begin(), shown_.end(), Cell{});
  shownBlank_ = true;
  screenKnown_ = true;
}

// Deleting lines at the top moves the rows below up and brings blank rows in at the bottom;
// unlike a line feed on the last row it puts nothing into the terminal's scroll-back. It moves
// whole terminal rows, so it is right only while the terminal is as large as the grid;
// otherwise the frame repaints the moved rows cell by cell.
void ScreenRenderer::applyScroll(const CellGrid& grid, TerminalSize size) {
  if (size.rows != grid.rows() || size.columns != grid.columns()) return;
  useAttribute(kDefaultAttribute);
  moveCursor(0, 0);
  out_ += controlSequence(pendingScroll_, 'M');
  const auto lost = static_cast<std::ptrdiff_t>(pendingScroll_) * columns_;
  std::move(shown_.begin() + lost, shown_.end(), shown_.begin());
  std::fill(shown_.end() - lost, shown_.end(), Cell{});
}

// Draws the changed cells of a row from `first` up to `end`. The erase to the end of the row
// looks further, to the terminal's right edge (`size.columns` at most the grid's).
void ScreenRenderer::drawRow(const CellGrid& grid, int row, int first, int end, TerminalSize size) {
  const int columns = std::min(columns_, size.columns);
  const Cell* const wantedRow = &grid.at(row, 0);
  const Cell* const shownRow = &shown(row, 0);
  for (int column = first; column < end; ++column) {
    const Cell& wanted = wantedRow[column];
    if (wanted == shownRow[column]) continue;
    if (blanksToErase(grid, row, column, columns) >= kMinimumErase) {
      eraseRest(row, column, columns);
      return;
    }
    drawCell(wanted, row, column, size);
  }
}

// How many shown cells an erase from `column` to the terminal's right edge would blank, if
// the grid's row is blank there (0 if not). Beyond the grid the terminal is blank already.
int ScreenRenderer::blanksToErase(const CellGrid& grid, int row, int column, int columns) const {
  int changed = 0;
  for (int c = column; c < columns; ++c) {
    if (grid.at(row, c) != Cell{}) return 0;
    if (shown(row, c) != Cell{}) ++changed;
  }
  return changed;
}

void ScreenRenderer::eraseRest(int row, int column, int columns) {
  moveCursor(row, column);
  useAttribute(kDefaultAttribute);
  out_ += "\x1b[K";
  for (int c = column; c < columns; ++c) shown(row, c) = Cell{};
}

// After a character in the last column the terminal waits to wrap (or, on some, has wrapped):
// its cursor is not to be trusted until it is placed again. The bottom right cell is written
// with automatic wrapping off, so no terminal scrolls on it.
void ScreenRenderer::drawCell(const Cell& cell, int row, int column, TerminalSize size) {
  moveCursor(row, column);
  useAttribute(cell.attribute);
  const bool bottomRight = row == size.rows - 1 && column == size.columns - 1;
  if (bottomRight) out_ += "\x1b[?7l";
  encoding_.appendEncoded(cell.glyph, out_);
  if (bottomRight) out_ += "\x1b[?7h";
  shown(row, column) = cell;
  shownBlank_ = false;
  if (column == size.columns - 1) {
    cursorKnown_ = false;
  } else {
    cursorColumn_ = column + 1;
  }
}

void ScreenRenderer::useAttribute(uint16_t attribute) {
  if (attribute_ == attribute) return;
  out_ += selectGraphicRendition(attribute);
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

// Along the row: a carriage return to the left column, backspaces or CUB to the left, and to
// the right CUF or the cells in between sent again, whichever is shorter (they are on screen
// already, so sending them changes nothing).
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
    const Cell& cell = shown(row, column);
    if (cell.attribute != attribute_) return move;
    encoding_.appendEncoded(cell.glyph, resent_);
  }
  if (resent_.size() < move.size()) {
    Move again;
    again.add(resent_);
    return again;
  }
  return move;
}
