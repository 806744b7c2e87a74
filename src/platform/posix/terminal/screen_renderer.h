#pragma once

// Makes the terminal show the host's cell grid. The renderer remembers what the terminal shows
// (its cells, its cursor, its current colours) and sends only the difference: changed cells in
// runs, unchanged cells skipped, the cheapest cursor move between runs, an erase to the end of
// the row instead of trailing blanks. A frame is one string, sent with one write.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/terminal/cell_grid.h"
#include "platform/posix/terminal/terminal_encoding.h"

struct TerminalSize {
  int rows = 0;
  int columns = 0;

  bool operator==(const TerminalSize&) const = default;
};

class ScreenRenderer {
 public:
  ScreenRenderer(TerminalEncoding& encoding, int rows, int columns);

  // The whole grid has moved up by `rows`: the next frame moves the terminal's rows the same
  // way (deleting lines at the top, which keeps them out of any scroll-back) if it can.
  void scrolledUp(int rows);
  // What the terminal shows is no longer known (it was resized, or another program drew on
  // it): the next frame erases the screen and draws every cell.
  void invalidate();

  // The bytes that make a terminal of `size` show `grid` with the cursor on `cursor`. Whatever
  // lies outside the terminal is left out; the cursor is kept inside it. Only the cells the grid
  // reports as changed are compared; the caller marks the grid shown once the frame is sent.
  std::string frame(const CellGrid& grid, CellPosition cursor, TerminalSize size);
  // The bytes that give the terminal its default colours back, if the frames changed them.
  std::string restoreColours();

 private:
  void startScreen();
  void applyScroll(const CellGrid& grid, TerminalSize size);
  void drawRow(const CellGrid& grid, int row, int first, int columns, TerminalSize size);
  int blanksToErase(const CellGrid& grid, int row, int column, int columns) const;
  void eraseRest(int row, int column, int columns);
  void drawCell(const Cell& cell, int row, int column, TerminalSize size);
  void moveCursor(int row, int column);
  // A cursor move being weighed: a few bytes, built without the heap. A move that would not fit
  // is never the shortest, so it is marked too long instead.
  struct Move {
    static constexpr size_t kCapacity = 24;
    char bytes[kCapacity];
    size_t length = 0;
    bool tooLong = false;

    void add(char c) { add(std::string_view(&c, 1)); }
    void add(std::string_view text);
    void addNumber(int n);
    void addSequence(int n, char final);  // CSI n final, n left out when 1
    size_t size() const { return tooLong ? SIZE_MAX : length; }
    std::string_view view() const { return {bytes, length}; }
  };
  Move horizontalMove(int row, int from, int to) const;
  void useAttribute(uint16_t attribute);
  Cell& shown(int row, int column) { return shown_[static_cast<size_t>(row) * columns_ + column]; }
  const Cell& shown(int row, int column) const {
    return shown_[static_cast<size_t>(row) * columns_ + column];
  }

  TerminalEncoding& encoding_;
  const int rows_;  // the grid's size
  const int columns_;
  std::vector<Cell> shown_;   // what the terminal shows in the grid's cells
  bool screenKnown_ = false;  // false: the terminal's contents are unknown
  bool shownBlank_ = true;    // shown_ holds nothing but blanks
  int pendingScroll_ = 0;     // rows the grid moved up since the last frame
  int cursorRow_ = 0;         // the terminal's cursor, when cursorKnown_
  int cursorColumn_ = 0;
  bool cursorKnown_ = false;    // false after the last column (pending wrap) or at the start
  int attribute_ = -1;          // the terminal's current colours; -1 unknown
  std::string out_;             // the frame being built
  mutable std::string resent_;  // cells weighed for sending again, in horizontalMove
};
