#pragma once

// Makes the terminal show the host's screen buffer. The renderer remembers what the terminal
// shows (its cells, its cursor, its current colours) and sends only the difference: changed
// cells, unchanged cells skipped, the cheapest cursor move between them (its length worked out,
// not tried), an erase to the end of the row instead of trailing blanks. A frame is one
// string, sent with one write.
//
// A terminal smaller than the buffer shows the part of it that holds the cursor, as a console
// window shows part of a larger screen buffer: the part stays where it is while the cursor is
// in it, and moves just far enough to bring the cursor back in when it is not.
//
// A dumb terminal (a teletype: Emacs's shell, a log) is sent no escape sequence at all: the
// rows are printed as lines, top to bottom, and the cursor moves only by the characters that
// every terminal knows — CR, LF (down, to a new line), BS, and a cell printed again to go right.
// A row above the cursor's line cannot be reached any more; changes there are not shown.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cells/screen_buffer.h"
#include "encoding/terminal_encoding.h"

struct TerminalSize {
  int rows = 0;
  int columns = 0;

  bool operator==(const TerminalSize&) const = default;
};

class ScreenRenderer {
 public:
  enum class Terminal { Video, Dumb };

  ScreenRenderer(TerminalEncoding& encoding, int rows, int columns,
                 Terminal terminal = Terminal::Video);

  // What the terminal shows is no longer known (it was resized, or another program drew on
  // it): the next frame erases the screen and draws every cell (a dumb terminal's starts a new
  // line and prints every row again).
  void invalidate();
  // The last frame did not reach the terminal whole (it stopped taking bytes): what it shows,
  // its cursor, its colours and its modes are unknown, and the next frame starts afresh.
  void frameLost();

  // The bytes that make a terminal of `size` show `buffer` with the cursor on `cursor`. Only
  // the cells the buffer reports as changed are compared (and whole-buffer scrolls are made
  // on the terminal by deleting rows); the caller marks the buffer shown once the frame is
  // sent. The bytes stay valid until the next frame or restoreColours().
  const std::string& frame(const ScreenBuffer& buffer, CellPosition cursor, TerminalSize size);
  // The same bytes, appended to `bytes`.
  void appendFrame(std::string& bytes, const ScreenBuffer& buffer, CellPosition cursor,
                   TerminalSize size);
  // The bytes that give the terminal its default colours back, if the frames changed them.
  const std::string& restoreColours();

  // The part of the buffer the terminal shows: rows top to top + rows - 1, columns left to
  // left + columns - 1, on a terminal of `terminal` (which may be larger), in the top left.
  struct View {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
    TerminalSize terminal;

    bool samePart(const View& other) const {
      return top == other.top && left == other.left && rows == other.rows &&
             columns == other.columns;
    }
  };
  // The part the last frame showed.
  const View& shownPart() const { return view_; }

 private:
  // A move along the terminal's row, with its length in bytes.
  struct Horizontal {
    enum class Kind { None, Return, Backspaces, Back, Forward, Again };
    Kind kind = Kind::None;
    int from = 0;
    int to = 0;
    size_t length = 0;
  };

  // A cell as the renderer keeps what the terminal shows: a plain type, so that room for it
  // costs nothing.
  struct ShownCell {
    char32_t character;
    uint16_t attribute;
  };

  void build(const ScreenBuffer& buffer, CellPosition cursor, TerminalSize size);
  View viewFor(CellPosition cursor, TerminalSize size) const;
  void startScreen();
  bool applyScroll(int rows);
  void moveShownRowsUp(int rows);
  void drawRow(const ScreenBuffer& buffer, int row, int first, int end);
  bool blankBeyond(int row, int end) const;
  int shownBlanksToErase(int row, int column) const;
  void eraseRest(int row, int column);
  void drawCell(const Cell& cell, int row, int column);
  class ShownRow;
  const Cell* cellsOf(const ScreenBuffer::RowCells& row, int end);
  int sendRun(const Cell* wanted, ShownRow& shown, int column, int runEnd);
  struct Sent {  // how far a run has gone: its next column, and where its next byte goes
    int column;
    char* at;
  };
  static Sent sendOverShown(const Cell* wanted, const ShownCell* shown, Sent sent, int end,
                            uint16_t attribute, bool utf8);
  template <bool kBlankColours>
  static Sent sendBeyondShown(const Cell* wanted, Sent sent, int end, uint16_t attribute,
                              bool utf8);
  size_t glyphLength(char32_t character) const;
  char* putGlyph(char32_t character, char* at);
  char* putOtherGlyph(char32_t character, char* at);
  void moveCursor(int row, int column);
  Horizontal horizontalMove(int row, int from, int to) const;
  size_t againLength(int row, int from, int to, size_t limit) const;
  void sendHorizontal(int row, const Horizontal& move);
  void sendAgain(int row, int from, int to);
  void useAttribute(uint16_t attribute);
  void appendGlyph(char32_t character);
  void appendSequence(int n, char final);  // CSI n final, n left out when 1
  void appendNumber(int n);
  Cell shownAt(int row, int column) const;
  void show(int row, int column, const Cell& cell);

  void dumbFrame(const ScreenBuffer& buffer, CellPosition cursor);
  void dumbMove(int row, int column);

  TerminalEncoding& encoding_;
  const int rows_;  // the buffer's size
  const int columns_;
  const Terminal terminal_;
  // What the terminal shows in one buffer row: its cells up to end(), blanks from there on. Its
  // room, a row wide, is taken from the renderer's when a cell is first drawn in it.
  class ShownRow {
   public:
    int end() const { return end_; }
    Cell at(int column) const {
      return column < end_ ? Cell{cells_[column].character, cells_[column].attribute} : Cell{};
    }
    bool differs(int column, const Cell& wanted) const {
      if (column >= end_) return wanted != Cell{};
      return wanted.character != cells_[column].character ||
             wanted.attribute != cells_[column].attribute;
    }
    bool hasRoom() const { return cells_ != nullptr; }
    void giveRoom(ShownCell* cells) { cells_ = cells; }
    ShownCell* cells() { return cells_; }
    // The cell drawn at `column` (the row has room); the cells between the end and it are blank.
    void note(int column, const Cell& cell) {
      for (; end_ < column; ++end_) cells_[end_] = {Cell{}.character, Cell{}.attribute};
      cells_[column] = {cell.character, cell.attribute};
      if (column == end_) ++end_;
    }
    void setEnd(int end) { end_ = end; }
    // Blank from `column` on.
    void cut(int column) { end_ = std::min(end_, column); }
    void clear() { end_ = 0; }

   private:
    // No initialisers: rows made value-initialised are all zero bits, without room and blank.
    ShownCell* cells_;  // in the renderer's room; nullptr until the row takes its part
    int end_;
  };
  // The row's room, taken now if it has none yet.
  ShownCell* roomOf(ShownRow& row);
  // What the terminal shows in buffer row `row`; to be changed, made for it if it has nothing.
  const ShownRow& shownRow(int row) const;
  ShownRow& changedRow(int row);
  // The top rows, as far as the lowest drawn in; the rows below show blanks.
  std::vector<ShownRow> shown_;
  // Room for every row's shown cells, taken at the first cell drawn; rows take it a row at a
  // time (and keep their part when they move).
  std::unique_ptr<ShownCell[]> room_;
  int rowsWithRoom_ = 0;
  bool screenKnown_ = false;  // false: the terminal's contents are unknown
  bool firstFrame_ = true;    // nothing sent yet: the buffer's changes are all since blank
  bool modesKnown_ = true;    // false: automatic wrapping may have been left off
  View view_;                 // the part of the buffer shown, at the last frame
  int cursorRow_ = 0;         // the terminal's cursor, when cursorKnown_ (a dumb terminal's:
  int cursorColumn_ = 0;      // the buffer row its line shows, above the top when negative)
  bool cursorKnown_ = false;  // false after the last column (pending wrap) or at the start
  int attribute_ = -1;        // the terminal's current colours; -1 unknown
  std::string out_;           // the frame being built
  std::vector<Cell> padded_;  // a row's cells filled up to the columns drawn, when it has fewer
};
