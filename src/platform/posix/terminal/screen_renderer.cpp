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
      shown_(static_cast<size_t>(rows) * columns) {}

void ScreenRenderer::scrolledUp(int rows) {
  pendingScroll_ = std::min(pendingScroll_ + rows, rows_);
}

void ScreenRenderer::invalidate() {
  screenKnown_ = false;
}

std::string ScreenRenderer::frame(const CellGrid& grid, CellPosition cursor, TerminalSize size) {
  out_.clear();
  if (size.rows <= 0 || size.columns <= 0) return out_;
  if (!screenKnown_) {
    startScreen();
  } else if (pendingScroll_ > 0) {
    applyScroll(grid, size);
  }
  pendingScroll_ = 0;

  const int rows = std::min(rows_, size.rows);
  const int columns = std::min(columns_, size.columns);
  for (int row = 0; row < rows; ++row) drawRow(grid, row, columns, size);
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
  std::fill(shown_.begin(), shown_.end(), Cell{});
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

void ScreenRenderer::drawRow(const CellGrid& grid, int row, int columns, TerminalSize size) {
  for (int column = 0; column < columns; ++column) {
    const Cell& wanted = grid.at(row, column);
    if (wanted == shown(row, column)) continue;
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

// The shortest of: nothing, an absolute position (CUP), a move along the row, a move up or down
// (CUU, CUD) and then along the row, or a carriage return with line feeds and then along the
// row. A line feed is used only in the left column, where it means the same whether or not the
// terminal adds a carriage return to it.
void ScreenRenderer::moveCursor(int row, int column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  std::string best = "\x1b[";
  if (row != 0 || column != 0) best += std::to_string(row + 1);
  if (column != 0) best += ";" + std::to_string(column + 1);
  best += "H";
  if (cursorKnown_) {
    auto consider = [&best](std::string candidate) {
      if (candidate.size() < best.size()) best = std::move(candidate);
    };
    if (row == cursorRow_) {
      consider(horizontalMove(row, cursorColumn_, column));
      if (column < cursorColumn_) consider("\r" + horizontalMove(row, 0, column));
    } else {
      const int rows = row - cursorRow_;
      consider(controlSequence(std::abs(rows), rows > 0 ? 'B' : 'A') +
               horizontalMove(row, cursorColumn_, column));
      if (rows > 0) {
        consider((cursorColumn_ != 0 ? "\r" : "") + std::string(static_cast<size_t>(rows), '\n') +
                 horizontalMove(row, 0, column));
      }
    }
  }
  out_ += best;
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorKnown_ = true;
}

// Along the row: a carriage return to the left column, backspaces or CUB to the left, and to
// the right CUF or the cells in between sent again, whichever is shorter (they are on screen
// already, so sending them changes nothing).
std::string ScreenRenderer::horizontalMove(int row, int from, int to) const {
  if (from == to) return {};
  if (to == 0) return "\r";
  if (to < from) {
    const int columns = from - to;
    return columns < 4 ? std::string(static_cast<size_t>(columns), '\b')
                       : controlSequence(columns, 'D');
  }
  std::string forward = controlSequence(to - from, 'C');
  std::string resent;
  for (int column = from; column < to && resent.size() < forward.size(); ++column) {
    const Cell& cell = shown(row, column);
    if (cell.attribute != attribute_) return forward;
    encoding_.appendEncoded(cell.glyph, resent);
  }
  return resent.size() < forward.size() ? resent : forward;
}
