#include "fuzz/line_editor_model.h"

#include <utility>

#include "support/code_pages.h"

namespace {

constexpr uint32_t kWindows1251 = 1251;

// The keypad's digits by scan code; the grey cursor-block keys have the same ones.
int keypadDigit(uint16_t scanCode) {
  constexpr uint16_t kScanOfDigit[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                         0x4C, 0x4D, 0x47, 0x48, 0x49};
  for (int digit = 0; digit < 10; ++digit) {
    if (kScanOfDigit[digit] == scanCode) return digit;
  }
  return -1;
}

}  // namespace

LineEditorModel::LineEditorModel(std::vector<Cell> cells, int columns, const CellRectangle& window,
                                 CellPosition cursor, uint8_t attribute)
    : cells_(std::move(cells)),
      columns_(columns),
      left_(window.left),
      top_(window.top),
      right_(window.right),
      bottom_(window.bottom),
      column_(cursor.column),
      row_(cursor.row),
      attribute_(attribute) {}

void LineEditorModel::startLine(CellPosition cursor) {
  column_ = cursor.column;
  row_ = cursor.row;
  lineCursor_ = 0;
  lineLength_ = 0;
}

CellPosition LineEditorModel::cursor() const {
  return {static_cast<int16_t>(column_), static_cast<int16_t>(row_)};
}

bool LineEditorModel::onKey(const KeyEvent& key) {
  if (lineCursor_ > lineLength_) lineLength_ = lineCursor_;
  return act(meaningOf(key));
}

// The rows of the key table that say which keys give nothing, then the keys with a meaning of
// their own, then the byte the key carries.
LineEditorModel::Meaning LineEditorModel::meaningOf(const KeyEvent& key) {
  const uint32_t state = key.controlKeyState;
  const bool alt = (state & (ControlKey::kLeftAlt | ControlKey::kRightAlt)) != 0;
  const bool ctrl = (state & (ControlKey::kLeftCtrl | ControlKey::kRightCtrl)) != 0;
  const bool shift = (state & ControlKey::kShift) != 0;
  const uint16_t vk = key.virtualKeyCode;

  if (!key.keyDown) {
    if (vk != VirtualKey::kMenu) return {};
    const uint8_t code = altCode_;
    altCode_ = 0;
    return code == 0 ? Meaning{} : Meaning{Action::Byte, code};
  }
  switch (vk) {
    case VirtualKey::kShift:
    case VirtualKey::kControl:
    case VirtualKey::kMenu:
    case VirtualKey::kCapital:
    case VirtualKey::kNumLock:
    case VirtualKey::kScroll: return {};
    default: break;
  }
  if (alt && keypadDigit(key.virtualScanCode) >= 0) {
    altCode_ = static_cast<uint8_t>((altCode_ * 10 + keypadDigit(key.virtualScanCode)) % 256);
    return {};
  }
  Action cursorAction = Action::None;
  if (vk == VirtualKey::kHome) cursorAction = Action::Home;
  if (vk == VirtualKey::kLeft) cursorAction = Action::Left;
  if (vk == VirtualKey::kRight) cursorAction = Action::Right;
  if (vk == VirtualKey::kEnd) cursorAction = Action::End;
  if (ctrl && (cursorAction != Action::None || vk == VirtualKey::kDivide)) return {};
  if ((state & ControlKey::kLeftAlt) != 0) return {};
  if (vk == VirtualKey::kTab && shift) return {};
  if (cursorAction != Action::None) return {cursorAction, 0};
  if (vk == VirtualKey::kDivide) return {Action::Byte, '/'};
  if (vk == VirtualKey::kEscape && key.character == 0) return {Action::Byte, 27};  // wine's Esc
  if (key.character == 0) return {};
  return {Action::Byte, key.character};
}

bool LineEditorModel::act(Meaning meaning) {
  switch (meaning.action) {
    case Action::None: return false;
    case Action::Home:
      while (lineCursor_ > 0) {
        --lineCursor_;
        echo(8);
      }
      return false;
    case Action::Left:
      if (lineCursor_ > 0) {
        --lineCursor_;
        echo(8);
      }
      return false;
    case Action::Right:
      if (lineCursor_ < lineLength_) echo(line_[lineCursor_++]);
      return false;
    case Action::End:
      while (lineCursor_ < lineLength_) echo(line_[lineCursor_++]);
      return false;
    case Action::Byte: break;
  }
  switch (meaning.byte) {
    case 13:
      echo(13);
      echo(10);
      line_[lineLength_] = 13;
      line_[lineLength_ + 1] = 10;
      lineLength_ += 2;
      return true;
    case 8:
    case 19: erase(); return false;
    case 27:
    case 25:
      while (lineCursor_ < lineLength_) echo(line_[lineCursor_++]);
      while (lineLength_ > 0) erase();
      return false;
    case 26: return false;
    default: typeByte(meaning.byte); return false;
  }
}

void LineEditorModel::typeByte(uint8_t byte) {
  if (lineCursor_ >= kMaxLineBytes) return;
  line_[lineCursor_++] = byte;
  echo(byte);
}

void LineEditorModel::erase() {
  if (lineCursor_ == 0 || lineCursor_ != lineLength_) return;
  echo(8);
  echo(32);
  echo(8);
  --lineCursor_;
  --lineLength_;
}

// The screen's rules for one byte: bell nothing, backspace back within the row, line feed
// down, carriage return to the left column, anything else into its cell; then the wrap after
// the right column and the scroll below the bottom row.
void LineEditorModel::echo(uint8_t byte) {
  if (byte == 8) {
    if (column_ > left_) --column_;
  } else if (byte == 10) {
    ++row_;
  } else if (byte == 13) {
    column_ = left_;
  } else if (byte != 7) {
    cell(column_, row_) = {CodePages::toUnicode(kWindows1251, byte), attribute_};
    ++column_;
  }
  if (column_ > right_) {
    column_ = left_;
    ++row_;
  }
  while (row_ > bottom_) {
    scrollUp();
    --row_;
  }
}

// The rows below the top move up and the bottom row is blanked; in a window of one row there is
// nothing to move, and the row is blanked all the same.
void LineEditorModel::scrollUp() {
  for (int row = top_; row < bottom_; ++row) {
    for (int column = left_; column <= right_; ++column) cell(column, row) = cell(column, row + 1);
  }
  for (int column = left_; column <= right_; ++column) cell(column, bottom_) = {U' ', attribute_};
}
