#include "display/screen_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "console/control_bytes.h"
#include "format/decimal_writer.h"

namespace {

constexpr int kMinimumErase = 3;  // fewer blanks are cheaper sent than erased (CSI K)
constexpr Cell kBlank{};
constexpr size_t kFrameRoom = 4096;  // a frame's bytes: room for every cell of 80 x 25 redrawn

// The decimal digits of n, 0 <= n < 100000.
size_t digitsOf(int n) {
  return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
}

// The length of CSI n final, n left out when 1.
size_t sequenceLength(int n) {
  return 3 + (n != 1 ? digitsOf(n) : 0);
}

// The length of CUP to (row, column), counted from 0: ESC [ H for the top left, ESC [ r H for
// the left column, ESC [ r ; c H elsewhere.
size_t positionLength(int row, int column) {
  size_t length = 3;
  if (row != 0 || column != 0) length += digitsOf(row + 1);
  if (column != 0) length += 1 + digitsOf(column + 1);
  return length;
}

// The digits of n >= 0 (the program's one decimal writer), written to `to`; returns how many.
constexpr size_t kLongestNumber = 10;
size_t writeDecimal(char* to, int n) {
  char digits[kLongestNumber];
  char* const end = digits + kLongestNumber;
  char* start = Decimal::writeDigitsBefore(end, static_cast<uint64_t>(n));
  if (start == end) *--start = '0';  // the writer gives zero no digit
  const size_t count = static_cast<size_t>(end - start);
  std::memcpy(to, start, count);
  return count;
}

// From U+00A0 (past the C1 control characters) to U+07FF: two bytes in UTF-8.
constexpr bool isTwoByteLetter(char32_t character) {
  return character - 0xA0 < 0x800 - 0xA0;
}

char* putTwoBytes(char32_t character, char* at) {
  at[0] = static_cast<char>(0xC0 | (character >> 6));
  at[1] = static_cast<char>(0x80 | (character & 0x3F));
  return at + 2;
}

// The ANSI colour number of a Windows colour (blue 1, green 2, red 4 → red 1, green 2, blue 4).
int ansiColour(int windowsColour) {
  return ((windowsColour & 4) ? 1 : 0) | (windowsColour & 2) | ((windowsColour & 1) ? 4 : 0);
}

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalEncoding& encoding, int rows, int columns, Terminal terminal)
    : encoding_(encoding), rows_(rows), columns_(columns), terminal_(terminal) {
  shown_.reserve(static_cast<size_t>(std::min(rows, ScreenBuffer::kRowsAtFirst)));
}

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
  out_.reserve(kFrameRoom);
  build(buffer, cursor, size);
  return out_;
}

// Built where the bytes are to go: no copy. The room is made once, not grown on the way.
void ScreenRenderer::appendFrame(std::string& bytes, const ScreenBuffer& buffer,
                                 CellPosition cursor, TerminalSize size) {
  bytes.reserve(bytes.size() + kFrameRoom);
  std::swap(out_, bytes);
  build(buffer, cursor, size);
  std::swap(out_, bytes);
}

void ScreenRenderer::build(const ScreenBuffer& buffer, CellPosition cursor, TerminalSize size) {
  if (size.rows <= 0 || size.columns <= 0) return;
  if (terminal_ == Terminal::Dumb) {
    dumbFrame(buffer, cursor);
    return;
  }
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
}

// Automatic wrapping is put back too if a lost frame may have left it off.
const std::string& ScreenRenderer::restoreColours() {
  out_.clear();
  if (terminal_ == Terminal::Dumb) return out_;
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
  if (!firstFrame_) {
    for (ShownRow& row : shown_) row.clear();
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
  if (std::all_of(shown_.begin(), shown_.end(),
                  [](const ShownRow& row) { return row.end() == 0; })) {
    return true;
  }
  useAttribute(kDefaultAttribute);
  moveCursor(0, 0);
  appendSequence(rows, 'M');
  moveShownRowsUp(rows);
  return true;
}

// Every row moves, the top ones off the screen; the bottom ones are left blank.
void ScreenRenderer::moveShownRowsUp(int rows) {
  const auto moved =
      static_cast<std::ptrdiff_t>(std::min<size_t>(static_cast<size_t>(rows), shown_.size()));
  std::rotate(shown_.begin(), shown_.begin() + moved, shown_.end());
  for (auto row = shown_.end() - moved; row != shown_.end(); ++row) row->clear();
}

ScreenRenderer::ShownCell* ScreenRenderer::roomOf(ShownRow& row) {
  if (!row.hasRoom()) {
    if (!room_) {
      room_ = std::make_unique_for_overwrite<ShownCell[]>(static_cast<size_t>(rows_) *
                                                          static_cast<size_t>(columns_));
    }
    row.giveRoom(room_.get() +
                 static_cast<size_t>(rowsWithRoom_++) * static_cast<size_t>(columns_));
  }
  return row.cells();
}

const ScreenRenderer::ShownRow& ScreenRenderer::shownRow(int row) const {
  static const ShownRow blank{};
  return static_cast<size_t>(row) < shown_.size() ? shown_[static_cast<size_t>(row)] : blank;
}

ScreenRenderer::ShownRow& ScreenRenderer::changedRow(int row) {
  if (static_cast<size_t>(row) >= shown_.size()) shown_.resize(static_cast<size_t>(row) + 1);
  return shown_[static_cast<size_t>(row)];
}

Cell ScreenRenderer::shownAt(int row, int column) const {
  return shownRow(row).at(column);
}

// The cells between the old end of a row and a cell drawn beyond it are blank.
void ScreenRenderer::show(int row, int column, const Cell& cell) {
  ShownRow& shown = changedRow(row);
  if (column < shown.end() || cell != kBlank) {
    roomOf(shown);
    shown.note(column, cell);
  }
}

// Draws the changed cells of a row from `first` up to `end` (buffer columns). Beyond `end`
// the terminal shows what the buffer holds, so an erase to the end of the row is weighed from
// what is shown there. Cells beyond the shown row's end are blank.
void ScreenRenderer::drawRow(const ScreenBuffer& buffer, int row, int first, int end) {
  const Cell* const wanted = cellsOf(buffer.row(row), end);
  ShownRow& shown = changedRow(row);
  int lastNonBlank = end - 1;  // of the wanted cells, from `first` on
  while (lastNonBlank >= first && wanted[lastNonBlank] == kBlank) --lastNonBlank;
  // The cells up to it go out in runs where the encoding's bytes are bounded: as far as the
  // terminal's last column, but for the bottom row's, which drawCell writes without wrapping.
  const bool bottomRow = row - view_.top == view_.terminal.rows - 1;
  const int terminalEnd = view_.left + view_.terminal.columns - (bottomRow ? 1 : 0);
  const int runEnd =
      encoding_.boundedBytes() ? std::min({end, lastNonBlank + 1, terminalEnd}) : first;
  bool tailBlank = false;  // the shown cells from `end` to the right edge are blank
  bool tailKnown = false;
  for (int column = first; column < end; ++column) {
    const Cell& cell = wanted[column];
    if (!shown.differs(column, cell)) continue;
    if (column > lastNonBlank) {
      if (!tailKnown) {
        tailBlank = blankBeyond(row, end);
        tailKnown = true;
      }
      if (tailBlank && shownBlanksToErase(row, column) >= kMinimumErase) {
        eraseRest(row, column);
        return;
      }
    }
    if (column < runEnd) {
      moveCursor(row - view_.top, column - view_.left);
      useAttribute(cell.attribute);
      column = sendRun(wanted, shown, column, runEnd) - 1;
    } else {
      drawCell(cell, row, column);
      roomOf(shown);
      shown.note(column, cell);
    }
  }
}

// A row's cells up to `end`: its own where it has them so far, else filled up with its initial
// cell in a copy.
const Cell* ScreenRenderer::cellsOf(const ScreenBuffer::RowCells& row, int end) {
  if (row.width() >= end) return row.data();
  padded_.resize(static_cast<size_t>(end));
  for (int column = 0; column < end; ++column) padded_[static_cast<size_t>(column)] = row[column];
  return padded_.data();
}

// ---- The cells most runs are made of ----
// Printable ASCII that changed, a byte a cell and the same in every encoding here, is most of
// what a run sends; in UTF-8 most of the rest are letters of two bytes. These loops send such
// cells from `sent` on, up to `end`, two at a time where they can, and leave any other cell to
// sendRun. They are kept out of line, where their few values stay in registers. A cell's
// character is read into a local before any byte is stored: as far as the compiler knows, a
// store through a char pointer could change any cell.

// Over cells the terminal shows: a cell changed if it differs from the one shown.
[[gnu::noinline]] ScreenRenderer::Sent ScreenRenderer::sendOverShown(
    const Cell* wanted, const ShownCell* shown, Sent sent, int end, uint16_t attribute, bool utf8) {
  auto changedInColours = [attribute](const Cell& cell, const ShownCell& before) {
    return cell.attribute == attribute &&
           (cell.character != before.character || attribute != before.attribute);
  };
  const Cell* cell = wanted + sent.column;
  const ShownCell* before = shown + sent.column;
  const Cell* const last = wanted + end - 1;
  char* at = sent.at;
  for (;;) {
    for (; cell < last; cell += 2, before += 2, at += 2) {
      const char32_t first = cell[0].character;
      const char32_t second = cell[1].character;
      if (!isPrintableAscii(first) || !isPrintableAscii(second) ||
          !changedInColours(cell[0], before[0]) || !changedInColours(cell[1], before[1])) {
        break;
      }
      at[0] = static_cast<char>(first);
      at[1] = static_cast<char>(second);
    }
    if (cell > last || !changedInColours(*cell, *before)) break;
    const char32_t character = cell->character;
    if (isPrintableAscii(character)) {
      *at++ = static_cast<char>(character);
    } else if (utf8 && isTwoByteLetter(character)) {
      at = putTwoBytes(character, at);
    } else {
      break;
    }
    ++cell;
    ++before;
  }
  return {static_cast<int>(cell - wanted), at};
}

// Beyond the cells the terminal shows, where it shows blanks: a cell changed unless it is the
// blank, which in other colours than the blank's it cannot be. In the blank's colours one or
// two blanks between changed cells go out as well, as sendRun would send them.
template <bool kBlankColours>
[[gnu::noinline]] ScreenRenderer::Sent ScreenRenderer::sendBeyondShown(const Cell* wanted,
                                                                       Sent sent, int end,
                                                                       uint16_t attribute,
                                                                       bool utf8) {
  if constexpr (kBlankColours) attribute = kBlank.attribute;
  // The printable ASCII that is no blank here.
  constexpr char32_t kLowest = kBlankColours ? kBlank.character + 1 : U' ';
  constexpr char32_t kSpan = U'\x7F' - kLowest;
  const Cell* cell = wanted + sent.column;
  const Cell* const last = wanted + end - 1;
  char* at = sent.at;
  for (;;) {
    for (; cell < last; cell += 2, at += 2) {
      const char32_t first = cell[0].character;
      const char32_t second = cell[1].character;
      if (first - kLowest >= kSpan || second - kLowest >= kSpan || cell[0].attribute != attribute ||
          cell[1].attribute != attribute) {
        break;
      }
      at[0] = static_cast<char>(first);
      at[1] = static_cast<char>(second);
    }
    if (cell > last || cell->attribute != attribute) break;
    const char32_t character = cell->character;
    if (character - kLowest < kSpan) {
      *at++ = static_cast<char>(character);
      ++cell;
    } else if (kBlankColours && character == kBlank.character) {
      const int blanks = cell < last && cell[1] == kBlank ? 2 : 1;
      const Cell* const next = cell + blanks;
      if (next > last || *next == kBlank || next->attribute != attribute) break;
      at[0] = ' ';  // the room for the blanks' cells holds two bytes and more
      at[1] = ' ';
      at += blanks;
      cell = next;
    } else if (utf8 && isTwoByteLetter(character)) {
      at = putTwoBytes(character, at);
      ++cell;
    } else {
      break;
    }
  }
  return {static_cast<int>(cell - wanted), at};
}

// The cells from `column` (which changed, in the colours in force, the cursor on it) up to
// `runEnd` (at most the terminal's last column, short of the row's blank tail), as long as they
// are in the colours in force: each that changed is sent straight on, and so are the unchanged
// ones between two that changed when they take fewer than 3 bytes, as the cursor's move to the
// next would send them (every other move takes 3 bytes or more). The bytes are those cell by
// cell would give. Returns the first column not sent; the terminal's cursor stands there.
//
// The common cells go through the loops above; what they leave is looked at here, a cell at a
// time. The bytes go straight into room made for the most they can take; those of a gap that
// turns out too long are taken back. The cells sent are copied into the shown row at the end,
// in one stroke.
int ScreenRenderer::sendRun(const Cell* wanted, ShownRow& shown, int column, int runEnd) {
  const auto attribute = static_cast<uint16_t>(attribute_);
  ShownCell* const cells = roomOf(shown);
  const int end = shown.end();
  const int shownEnd = std::min(end, runEnd);
  const bool utf8 = encoding_.isUtf8();
  auto changed = [&](int c) {
    if (c >= end) return wanted[c] != kBlank;
    return wanted[c].character != cells[c].character || attribute != cells[c].attribute;
  };
  const size_t start = out_.size();
  out_.resize(start + TerminalEncoding::kScratchBytes * static_cast<size_t>(runEnd - column));
  Sent sent{column, out_.data() + start};
  for (;;) {
    if (sent.column < shownEnd) {
      sent = sendOverShown(wanted, cells, sent, shownEnd, attribute, utf8);
    }
    if (sent.column >= end) {
      sent = attribute == kBlank.attribute
                 ? sendBeyondShown<true>(wanted, sent, runEnd, attribute, utf8)
                 : sendBeyondShown<false>(wanted, sent, runEnd, attribute, utf8);
    }
    const int c = sent.column;
    if (c >= runEnd || wanted[c].attribute != attribute) break;
    if (changed(c)) {
      sent.at = putGlyph(wanted[c].character, sent.at);
      ++sent.column;
      continue;
    }
    // Unchanged cells, sent again only if they take fewer than 3 bytes and a changed cell in
    // these colours follows them.
    char* at = sent.at;
    int gapEnd = c;
    while (gapEnd < runEnd && at - sent.at < 3 && wanted[gapEnd].attribute == attribute &&
           !changed(gapEnd)) {
      at = putGlyph(wanted[gapEnd].character, at);
      ++gapEnd;
    }
    if (gapEnd >= runEnd || at - sent.at >= 3 || wanted[gapEnd].attribute != attribute ||
        !changed(gapEnd)) {
      break;
    }
    sent = {gapEnd, at};
  }
  out_.resize(static_cast<size_t>(sent.at - out_.data()));

  // The cells sent are shown from now on; those between the row's old end and them are blank.
  for (int blank = end; blank < column; ++blank) {
    cells[blank] = {kBlank.character, kBlank.attribute};
  }
  static_assert(sizeof(ShownCell) == sizeof(Cell) &&
                offsetof(ShownCell, attribute) == offsetof(Cell, attribute) &&
                std::is_trivially_copyable_v<Cell>);
  std::memcpy(cells + column, wanted + column,
              static_cast<size_t>(sent.column - column) * sizeof(Cell));
  shown.setEnd(std::max(end, sent.column));
  cursorColumn_ = sent.column - view_.left;
  if (cursorColumn_ == view_.terminal.columns) cursorKnown_ = false;  // as drawCell says
  return sent.column;
}

// Printable ASCII and, in UTF-8, the letters of two bytes here; the rest out of line.
char* ScreenRenderer::putGlyph(char32_t character, char* at) {
  if (isPrintableAscii(character)) {
    *at = static_cast<char>(character);
    return at + 1;
  }
  if (isTwoByteLetter(character) && encoding_.isUtf8()) return putTwoBytes(character, at);
  return putOtherGlyph(character, at);
}

char* ScreenRenderer::putOtherGlyph(char32_t character, char* at) {
  if (encoding_.isUtf8() && character >= 0xA0 && character < 0xD800) {
    return at + Utf8::write(at, character);
  }
  char scratch[TerminalEncoding::kScratchBytes];
  const std::string_view bytes = encoding_.encode(character, scratch);
  // Only what iconv gives can be longer; it is never sent in a run (see drawRow).
  return std::copy(bytes.begin(), bytes.end(), at);
}

bool ScreenRenderer::blankBeyond(int row, int end) const {
  const ShownRow& shown = shownRow(row);
  const int tailEnd = std::min(shown.end(), view_.left + view_.columns);
  for (int column = end; column < tailEnd; ++column) {
    if (shown.differs(column, kBlank)) return false;
  }
  return true;
}

// How many shown cells an erase from `column` to the terminal's right edge would blank, counted
// up to the few that make it worth it.
int ScreenRenderer::shownBlanksToErase(int row, int column) const {
  const ShownRow& shown = shownRow(row);
  const int end = std::min(shown.end(), view_.left + view_.columns);
  int changed = 0;
  for (int c = column; c < end && changed < kMinimumErase; ++c) {
    if (shown.differs(c, kBlank)) ++changed;
  }
  return changed;
}

void ScreenRenderer::eraseRest(int row, int column) {
  moveCursor(row - view_.top, column - view_.left);
  useAttribute(kDefaultAttribute);
  out_ += "\x1b[K";
  changedRow(row).cut(column);
}

// After a character in the last column the terminal waits to wrap (or, on some, has wrapped):
// its cursor is not to be trusted until it is placed again. The bottom right cell is written
// with automatic wrapping off, so no terminal scrolls on it.
// The caller notes the cell shown.
void ScreenRenderer::drawCell(const Cell& cell, int row, int column) {
  const int terminalRow = row - view_.top;
  const int terminalColumn = column - view_.left;
  if (!cursorKnown_ || cursorRow_ != terminalRow || cursorColumn_ != terminalColumn) {
    moveCursor(terminalRow, terminalColumn);
  }
  if (cell.attribute != attribute_) useAttribute(cell.attribute);
  const bool lastColumn = terminalColumn == view_.terminal.columns - 1;
  const bool bottomRight = lastColumn && terminalRow == view_.terminal.rows - 1;
  if (bottomRight) out_ += "\x1b[?7l";
  appendGlyph(cell.character);
  if (bottomRight) out_ += "\x1b[?7h";
  if (lastColumn) {
    cursorKnown_ = false;
  } else {
    cursorColumn_ = terminalColumn + 1;
  }
}

// Printable ASCII first: it is most of what is shown, and the same byte in every encoding here.
void ScreenRenderer::appendGlyph(char32_t character) {
  if (isPrintableAscii(character)) {
    out_ += static_cast<char>(character);
    return;
  }
  char scratch[TerminalEncoding::kScratchBytes];
  // Most of the rest, in UTF-8: a letter, no control character, no surrogate.
  if (encoding_.isUtf8() && character >= 0xA0 && character < 0xD800) {
    out_.append(scratch, Utf8::write(scratch, character));
    return;
  }
  out_ += encoding_.encode(character, scratch);
}

size_t ScreenRenderer::glyphLength(char32_t character) const {
  if (isPrintableAscii(character)) return 1;
  char scratch[TerminalEncoding::kScratchBytes];
  return encoding_.encode(character, scratch).size();
}

// SGR for a Windows attribute. Light grey on black is the terminal's default colours; any
// other is set from a reset, bright colours by the aixterm numbers.
void ScreenRenderer::useAttribute(uint16_t attribute) {
  if (attribute_ == attribute) return;
  attribute_ = attribute;
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  if (foreground == 7 && background == 0) {
    out_ += "\x1b[m";
    return;
  }
  out_ += "\x1b[0";
  if (foreground != 7) {
    out_ += ';';
    appendNumber(((foreground & 8) ? 90 : 30) + ansiColour(foreground));
  }
  if (background != 0) {
    out_ += ';';
    appendNumber(((background & 8) ? 100 : 40) + ansiColour(background));
  }
  out_ += 'm';
}

void ScreenRenderer::appendNumber(int n) {
  char digits[kLongestNumber];
  out_.append(digits, writeDecimal(digits, n));
}

void ScreenRenderer::appendSequence(int n, char final) {
  char sequence[kLongestNumber + 3] = {'\x1b', '['};
  size_t length = 2;
  if (n != 1) length += writeDecimal(sequence + length, n);
  sequence[length++] = final;
  out_.append(sequence, length);
}

// The shortest of: nothing, an absolute position (CUP), a move along the row, a move up or down
// (CUU, CUD) and then along the row, or a carriage return with line feeds and then along the
// row; the first of equals in that order. A line feed is used only in the left column, where it
// means the same whether or not the terminal adds a carriage return to it. The lengths are
// counted; only the move chosen is written.
void ScreenRenderer::moveCursor(int row, int column) {
  if (cursorKnown_ && cursorRow_ == row && cursorColumn_ == column) return;
  enum class Lead { Position, None, Return, Vertical, Feeds };
  Lead lead = Lead::Position;
  Horizontal along;
  size_t best = positionLength(row, column);
  const int rows = row - cursorRow_;
  if (cursorKnown_) {
    auto consider = [&](Lead how, size_t leadLength, const Horizontal& then) {
      if (leadLength + then.length >= best) return;
      best = leadLength + then.length;
      lead = how;
      along = then;
    };
    if (rows == 0) {
      consider(Lead::None, 0, horizontalMove(row, cursorColumn_, column));
      if (column < cursorColumn_) consider(Lead::Return, 1, horizontalMove(row, 0, column));
    } else {
      consider(Lead::Vertical, sequenceLength(std::abs(rows)),
               horizontalMove(row, cursorColumn_, column));
      if (rows > 0 && static_cast<size_t>(rows) < best) {
        const size_t feeds = (cursorColumn_ != 0 ? 1 : 0) + static_cast<size_t>(rows);
        consider(Lead::Feeds, feeds, horizontalMove(row, 0, column));
      }
    }
  }
  switch (lead) {
    case Lead::Position: {  // written from its end, where the decimal writer puts digits
      char sequence[2 * kLongestNumber + 4];
      char* const end = sequence + sizeof sequence;
      char* start = end;
      *--start = 'H';
      if (column != 0) {
        start = Decimal::writeDigitsBefore(start, static_cast<uint64_t>(column) + 1);
        *--start = ';';
      }
      if (row != 0 || column != 0) {
        start = Decimal::writeDigitsBefore(start, static_cast<uint64_t>(row) + 1);
      }
      *--start = '[';
      *--start = '\x1b';
      out_.append(start, static_cast<size_t>(end - start));
      break;
    }
    case Lead::None: break;
    case Lead::Return: out_ += '\r'; break;
    case Lead::Vertical: appendSequence(std::abs(rows), rows > 0 ? 'B' : 'A'); break;
    case Lead::Feeds:
      if (cursorColumn_ != 0) out_ += '\r';
      out_.append(static_cast<size_t>(rows), '\n');
      break;
  }
  if (lead != Lead::Position) sendHorizontal(row, along);
  cursorRow_ = row;
  cursorColumn_ = column;
  cursorKnown_ = true;
}

// Along the row (terminal columns): a carriage return to the left column, backspaces or CUB to
// the left, and to the right CUF or the cells in between sent again, whichever is shorter (they
// are on screen already, so sending them changes nothing; only in the colours in force).
ScreenRenderer::Horizontal ScreenRenderer::horizontalMove(int row, int from, int to) const {
  using Kind = Horizontal::Kind;
  if (from == to) return {Kind::None, from, to, 0};
  if (to == 0) return {Kind::Return, from, to, 1};
  if (to < from) {
    const int columns = from - to;
    if (columns < 4) return {Kind::Backspaces, from, to, static_cast<size_t>(columns)};
    return {Kind::Back, from, to, sequenceLength(columns)};
  }
  // Each cell sent again takes a byte at least: as many cells as CUF's bytes never beat it.
  const size_t forward = sequenceLength(to - from);
  if (static_cast<size_t>(to - from) >= forward) return {Kind::Forward, from, to, forward};
  const size_t again = againLength(row, from, to, forward);
  if (again < forward) return {Kind::Again, from, to, again};
  return {Kind::Forward, from, to, forward};
}

// The bytes of the shown cells of terminal row `row` from `from` up to `to`, counted until
// they reach `limit`; SIZE_MAX when one of them is in other colours than those in force.
size_t ScreenRenderer::againLength(int row, int from, int to, size_t limit) const {
  size_t length = 0;
  for (int column = from; column < to && length < limit; ++column) {
    const Cell& cell = shownAt(row + view_.top, column + view_.left);
    if (cell.attribute != attribute_) return SIZE_MAX;
    length += glyphLength(cell.character);
  }
  return length;
}

void ScreenRenderer::sendHorizontal(int row, const Horizontal& move) {
  using Kind = Horizontal::Kind;
  switch (move.kind) {
    case Kind::None: break;
    case Kind::Return: out_ += '\r'; break;
    case Kind::Backspaces: out_.append(static_cast<size_t>(move.from - move.to), '\b'); break;
    case Kind::Back: appendSequence(move.from - move.to, 'D'); break;
    case Kind::Forward: appendSequence(move.to - move.from, 'C'); break;
    case Kind::Again: sendAgain(row, move.from, move.to); break;
  }
}

void ScreenRenderer::sendAgain(int row, int from, int to) {
  for (int column = from; column < to; ++column) {
    appendGlyph(shownAt(row + view_.top, column + view_.left).character);
  }
}

// ---- A dumb terminal ----

// Its cursor's line (cursorRow_) is a buffer row; it goes down by line feeds, never up. The
// buffer's scrolls move the rows under it: its line then shows a row higher up.
void ScreenRenderer::dumbFrame(const ScreenBuffer& buffer, CellPosition cursor) {
  view_ = {0, 0, rows_, columns_, {rows_, columns_}};
  bool everyCell = false;
  if (!screenKnown_) {
    everyCell = !firstFrame_;
    if (!firstFrame_) out_ += "\r\n";  // what the terminal shows is not known: a line of its own
    for (ShownRow& row : shown_) row.clear();
    cursorRow_ = 0;
    cursorColumn_ = 0;
    cursorKnown_ = true;
    screenKnown_ = true;
  } else if (buffer.rowsMovedUp() > 0) {
    cursorRow_ -= buffer.rowsMovedUp();
    moveShownRowsUp(buffer.rowsMovedUp());
  }
  firstFrame_ = false;

  const int top = std::max(everyCell ? 0 : buffer.firstChangedRow(), std::max(cursorRow_, 0));
  const int bottom = everyCell ? rows_ - 1 : buffer.lastChangedRow();
  for (int row = top; row <= bottom; ++row) {
    const ScreenBuffer::ColumnSpan changed =
        everyCell ? ScreenBuffer::ColumnSpan{0, columns_ - 1} : buffer.changedColumns(row);
    const ScreenBuffer::RowCells wanted = buffer.row(row);
    for (int column = changed.first; column <= changed.last; ++column) {
      if (wanted[column].character == shownAt(row, column).character) continue;
      dumbMove(row, column);
      appendGlyph(wanted[column].character);
      show(row, column, wanted[column]);
      ++cursorColumn_;
    }
  }
  if (cursor.row >= cursorRow_) dumbMove(cursor.row, cursor.column);
}

// Down by CR and LFs; left by BS, or CR and the cells before printed again when shorter; right
// by the cells in between printed again.
void ScreenRenderer::dumbMove(int row, int column) {
  if (row > cursorRow_) {
    if (cursorColumn_ != 0) out_ += '\r';
    out_.append(static_cast<size_t>(row - cursorRow_), '\n');
    cursorRow_ = row;
    cursorColumn_ = 0;
  }
  if (column < cursorColumn_) {
    if (cursorColumn_ - column <= column) {
      out_.append(static_cast<size_t>(cursorColumn_ - column), '\b');
      cursorColumn_ = column;
    } else {
      out_ += '\r';
      cursorColumn_ = 0;
    }
  }
  sendAgain(row, cursorColumn_, column);
  cursorColumn_ = column;
}
