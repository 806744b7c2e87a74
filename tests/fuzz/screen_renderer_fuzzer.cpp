// The screen renderer against arbitrary screens. Cell writes, runs, scrolls (the window's own
// and any other), cursor moves, terminal resizes and frames that reach the terminal only in part
// are applied to the terminal host's screen buffer; every frame is replayed on a terminal in
// memory, which after each whole frame must show exactly the part of the buffer the renderer
// says it shows (every cell beyond it blank) with the cursor on its cell, and must have
// understood every byte.
//
// The first two input bytes give the window's rows and columns; each operation after them is a
// byte choosing it and the bytes it takes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cells/screen_buffer.h"
#include "display/screen_renderer.h"
#include "encoding/terminal_encoding.h"
#include "support/vt_screen.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), left_(size) {}
  bool empty() const { return left_ == 0; }
  uint8_t next() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  // A number from 0 to n - 1.
  int below(int n) { return next() % n; }

 private:
  const uint8_t* data_;
  size_t left_;
};

// Characters of one and of several UTF-8 bytes, and attributes the device never uses.
constexpr char32_t kCharacters[] = {U' ', U'a', U'b', U'Д', U'ж', U'─', U'☺', U'~'};
constexpr uint16_t kAttributes[] = {0x07, 0x07, 0x1F, 0x70, 0x0C, 0x08, 0x87};
const Cell kEarlier{U'#', 0x07};  // what the terminal showed before the program

// The terminal in memory is made anew for every input and every resize, in the room of the
// last one: it is the instrument, and its allocations would be a cost of every execution.
struct Screen {
  Screen(int rows, int columns)
      : grid(rows, columns), renderer(utf8, rows, columns), terminal{rows, columns} {
    shown.reset(rows, columns, kEarlier);
  }

  static TerminalEncoding utf8;
  static VtScreen shown;
  ScreenBuffer grid;
  ScreenRenderer renderer;
  TerminalSize terminal;
  CellPosition cursor;
};
TerminalEncoding Screen::utf8("UTF-8");
VtScreen Screen::shown(1, 1);

// Cells are compared without a branch each (differences are gathered and looked at once), so
// that the fuzzer's comparison hooks do not dominate the run.
void requireShown(const Screen& s) {
  require(s.shown.understood());
  const ScreenRenderer::View& part = s.renderer.shownPart();
  require(part.rows == std::min(s.grid.rows(), s.terminal.rows));
  require(part.columns == std::min(s.grid.columns(), s.terminal.columns));
  uint32_t differences = 0;
  auto compare = [&differences](const Cell& shown, const Cell& expected) {
    differences |= (shown.character ^ expected.character) | (shown.attribute ^ expected.attribute);
  };
  for (int row = 0; row < s.terminal.rows; ++row) {
    const Cell* const shown = s.shown.row(row);
    int column = 0;
    if (row < part.rows) {
      const ScreenBuffer::RowCells wanted = s.grid.row(part.top + row);
      for (; column < part.columns; ++column) compare(shown[column], wanted[part.left + column]);
    }
    for (; column < s.terminal.columns; ++column) compare(shown[column], Cell{});
  }
  require(differences == 0);
  require(s.shown.cursorRow() == s.cursor.row - part.top);
  require(s.shown.cursorColumn() == s.cursor.column - part.left);
}

// A frame sent whole, or only its first part (a terminal that stopped taking bytes).
void sendFrame(Screen& s, bool whole, int cut) {
  const std::string& bytes = s.renderer.frame(s.grid, s.cursor, s.terminal);
  s.grid.markShown();
  if (whole) {
    s.shown.feed(bytes);
    requireShown(s);
  } else {
    s.shown.feed(std::string_view(bytes).substr(0, bytes.size() * cut / 256));
    s.renderer.frameLost();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const int rows = 1 + in.below(8);
  const int columns = 1 + in.below(12);
  Screen s(rows, columns);
  auto coordinate = [&in](int n) { return static_cast<int16_t>(in.below(n + 4) - 2); };
  auto cell = [&in] {
    const uint8_t b = in.next();
    return Cell{kCharacters[b % 8], kAttributes[(b / 8) % 7]};
  };
  const auto right = static_cast<int16_t>(columns - 1);
  const auto bottom = static_cast<int16_t>(rows - 1);
  while (!in.empty()) {
    switch (in.below(9)) {
      case 0:
      case 1: {  // a character and its attribute, as the device writes them
        const CellPosition at{coordinate(columns), coordinate(rows)};
        const Cell c = cell();
        s.grid.setCharacter(at, c.character);
        s.grid.setAttribute(at, c.attribute);
        break;
      }
      case 2: {  // runs, as a clear writes them
        const CellPosition at{coordinate(columns), coordinate(rows)};
        const Cell c = cell();
        const auto length = static_cast<uint32_t>(in.below(3 * rows * columns + 1));
        s.grid.fillCharacter(c.character, length, at);
        s.grid.fillAttribute(c.attribute, length - length / 4, at);
        break;
      }
      case 3: {  // the window's scroll up by a few rows, blank or filled
        const auto by = static_cast<int16_t>(1 + in.below(rows + 1));
        const Cell fill = in.below(2) == 0 ? Cell{} : cell();
        s.grid.scroll({0, by, right, bottom}, {0, 0, right, bottom}, {0, 0}, fill);
        break;
      }
      case 4: {  // any scroll
        const CellRectangle source{coordinate(columns), coordinate(rows), coordinate(columns),
                                   coordinate(rows)};
        const CellRectangle clip{coordinate(columns), coordinate(rows), coordinate(columns),
                                 coordinate(rows)};
        const CellPosition to{coordinate(columns), coordinate(rows)};
        s.grid.scroll(source, clip, to, cell());
        break;
      }
      case 5:  // the cursor, which the host keeps inside the window
        s.cursor = {static_cast<int16_t>(in.below(columns)), static_cast<int16_t>(in.below(rows))};
        break;
      case 6: {  // the terminal resized: what it shows is not known any more
        s.terminal = {1 + in.below(rows + 2), 1 + in.below(columns + 2)};
        s.renderer.invalidate();
        s.shown.reset(s.terminal.rows, s.terminal.columns, kEarlier);
        break;
      }
      case 7: sendFrame(s, true, 0); break;
      default: sendFrame(s, false, in.next()); break;
    }
  }
  sendFrame(s, true, 0);
  return 0;
}
