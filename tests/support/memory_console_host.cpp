#include "support/memory_console_host.h"

#include <algorithm>
#include <iterator>

#include "keys/key_event_queue.h"
#include "keys/keyboard_layout.h"
#include "support/code_pages.h"

namespace {

// ---- The named keys ----

// The keypad digits with Num Lock off.
constexpr uint16_t kKeypadNavigation[10] = {
    VirtualKey::kInsert, VirtualKey::kEnd,   VirtualKey::kDown,  VirtualKey::kNext,
    VirtualKey::kLeft,   VirtualKey::kClear, VirtualKey::kRight, VirtualKey::kHome,
    VirtualKey::kUp,     VirtualKey::kPrior,
};

// One key as the console reports it: its virtual key, scan code, enhanced flag and character.
struct KeyReport {
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  bool enhanced = false;
  uint8_t character = 0;
};

// Works out what a key reports under the given modifiers. Keypad digits and F keys are computed
// from their distance to the first key of their range, so the enum must keep both ranges unbroken
// and in order; the switch takes the other keys one by one. Ctrl changes the character of Enter
// from 13 to 10, of Backspace from 8 to 127 and of Tab from 9 to 0. A key without a case gives a
// report of zeros.
KeyReport reportOf(Key key, uint32_t modifiers) {
  const bool ctrl = (modifiers & (ControlKey::kLeftCtrl | ControlKey::kRightCtrl)) != 0;
  const bool alt = (modifiers & (ControlKey::kLeftAlt | ControlKey::kRightAlt)) != 0;
  const bool numLock = (modifiers & ControlKey::kNumLock) != 0;

  if (key >= Key::Keypad0 && key <= Key::Keypad9) {
    const int digit = static_cast<int>(key) - static_cast<int>(Key::Keypad0);
    if (!numLock) return {kKeypadNavigation[digit], ScanCode::kKeypadDigit[digit], false, 0};
    // With Num Lock on, Keypad7 gives kNumpad0 + 7 and the character '7', or the character 0 while
    // Alt is held.
    return {static_cast<uint16_t>(VirtualKey::kNumpad0 + digit), ScanCode::kKeypadDigit[digit],
            false, static_cast<uint8_t>(alt ? 0 : '0' + digit)};
  }
  if (key >= Key::F1 && key <= Key::F12) {
    const int n = static_cast<int>(key) - static_cast<int>(Key::F1);
    // The scan codes of F11 and F12 do not follow on from F10, so they count from a base of their
    // own: F10 has n = 9 and takes kF1 + 9, F12 has n = 11 and takes kF11 + 1.
    const uint16_t scan = n < 10 ? static_cast<uint16_t>(ScanCode::kF1 + n)
                                 : static_cast<uint16_t>(ScanCode::kF11 + n - 10);
    return {static_cast<uint16_t>(VirtualKey::kF1 + n), scan, false, 0};
  }
  switch (key) {
    case Key::Enter:
      return {VirtualKey::kReturn, ScanCode::kEnter, false, static_cast<uint8_t>(ctrl ? 10 : 13)};
    case Key::KeypadEnter:
      return {VirtualKey::kReturn, ScanCode::kEnter, true, static_cast<uint8_t>(ctrl ? 10 : 13)};
    case Key::Backspace:
      return {VirtualKey::kBack, ScanCode::kBackspace, false, static_cast<uint8_t>(ctrl ? 127 : 8)};
    case Key::Tab:
      return {VirtualKey::kTab, ScanCode::kTab, false, static_cast<uint8_t>(ctrl ? 0 : 9)};
    case Key::Escape: return {VirtualKey::kEscape, ScanCode::kEscape, false, 27};
    case Key::Space: return {VirtualKey::kSpace, ScanCode::kSpace, false, 32};
    case Key::Home: return {VirtualKey::kHome, ScanCode::kHome, true, 0};
    case Key::End: return {VirtualKey::kEnd, ScanCode::kEnd, true, 0};
    case Key::Left: return {VirtualKey::kLeft, ScanCode::kLeft, true, 0};
    case Key::Right: return {VirtualKey::kRight, ScanCode::kRight, true, 0};
    case Key::Up: return {VirtualKey::kUp, ScanCode::kUp, true, 0};
    case Key::Down: return {VirtualKey::kDown, ScanCode::kDown, true, 0};
    case Key::PageUp: return {VirtualKey::kPrior, ScanCode::kPageUp, true, 0};
    case Key::PageDown: return {VirtualKey::kNext, ScanCode::kPageDown, true, 0};
    case Key::Insert: return {VirtualKey::kInsert, ScanCode::kInsert, true, 0};
    case Key::Delete: return {VirtualKey::kDelete, ScanCode::kDelete, true, 0};
    case Key::KeypadDecimal:
      return numLock ? KeyReport{VirtualKey::kDecimal, ScanCode::kDecimal, false, '.'}
                     : KeyReport{VirtualKey::kDelete, ScanCode::kDecimal, false, 0};
    case Key::KeypadDivide: return {VirtualKey::kDivide, ScanCode::kDivide, true, '/'};
    case Key::KeypadMultiply: return {VirtualKey::kMultiply, ScanCode::kMultiply, false, '*'};
    case Key::KeypadMinus: return {VirtualKey::kSubtract, ScanCode::kSubtract, false, '-'};
    case Key::KeypadPlus: return {VirtualKey::kAdd, ScanCode::kAdd, false, '+'};
    case Key::Shift: return {VirtualKey::kShift, ScanCode::kShift, false, 0};
    case Key::Control: return {VirtualKey::kControl, ScanCode::kControl, false, 0};
    case Key::Alt: return {VirtualKey::kMenu, ScanCode::kAlt, false, 0};
    case Key::CapsLock: return {VirtualKey::kCapital, ScanCode::kCapsLock, false, 0};
    case Key::NumLock: return {VirtualKey::kNumLock, ScanCode::kNumLock, true, 0};
    case Key::ScrollLock: return {VirtualKey::kScroll, ScanCode::kScrollLock, false, 0};
    default: return {};
  }
}

// The modifier flag a modifier key sets while it is down.
uint32_t flagOfModifierKey(Key key) {
  // Control and Alt count as the left-hand keys. The lock keys give 0 like any ordinary key, and
  // pressKey relies on that to send them down its ordinary path.
  switch (key) {
    case Key::Shift: return ControlKey::kShift;
    case Key::Control: return ControlKey::kLeftCtrl;
    case Key::Alt: return ControlKey::kLeftAlt;
    default: return 0;
  }
}

}  // namespace

MemoryConsoleHost::MemoryConsoleHost(const MemoryConsoleSetup& setup)
    : screen_(setup.bufferRows, setup.bufferColumns, Cell{setup.fill, setup.fillAttribute}),
      window_(setup.window),
      cursor_(setup.cursor),
      attributes_(setup.attributes),
      outputCodePage_(setup.outputCodePage),
      inputMode_(setup.inputMode),
      console_(setup.console),
      groupsKeys_(setup.groupsKeys) {}

// ---- ConsoleHost: the screen ----

void MemoryConsoleHost::getScreenBufferInfo(ScreenBufferInfo& info) {
  // The caller's record keeps whatever it held before the call, so a caller that wants a default
  // must fill it in first.
  if (!console_) return;
  info.window = window_;
  info.attributes = attributes_;
  info.cursor = cursor_;
}

void MemoryConsoleHost::fillAttribute(uint16_t attribute, uint32_t length, CellPosition start) {
  if (console_) screen_.fillAttribute(attribute, length, start);
}

void MemoryConsoleHost::fillCharacter(uint8_t character, uint32_t length, CellPosition start) {
  if (console_) {
    screen_.fillCharacter(CodePages::toUnicode(outputCodePage_, character), length, start);
  }
}

void MemoryConsoleHost::writeCharacter(uint8_t character, CellPosition cell) {
  if (!console_ || !screen_.contains(cell.row, cell.column)) return;
  screen_.setCharacter(cell, CodePages::toUnicode(outputCodePage_, character));
  // The raw byte is logged with its code page because the cell keeps only the translated
  // character, from which the byte cannot be told without knowing the code page.
  characterWrites_.push_back({cell, character, outputCodePage_});
}

void MemoryConsoleHost::writeAttribute(uint16_t attribute, CellPosition cell) {
  if (console_) screen_.setAttribute(cell, attribute);
}

// A run of cells in one call, each recorded as writeCharacter records it.
void MemoryConsoleHost::writeCells(const uint8_t* characters, uint32_t length, CellPosition start,
                                   uint16_t attribute) {
  if (!console_) return;
  const uint32_t codePage = outputCodePage_;
  screen_.writeCells(start, characters, length, attribute,
                     [codePage](uint8_t byte) { return CodePages::toUnicode(codePage, byte); });
  // The log covers only cells inside the buffer and does not run on into the next row: four
  // characters from column 78 of an 80-column buffer log columns 78 and 79.
  for (uint32_t i = 0; i < length; ++i) {
    const CellPosition cell{static_cast<int16_t>(start.column + i), start.row};
    if (screen_.contains(cell.row, cell.column)) {
      characterWrites_.push_back({cell, characters[i], codePage});
    }
  }
}

void MemoryConsoleHost::fillRows(const CellRectangle& area, uint8_t character, uint16_t attribute) {
  if (console_) {
    screen_.fillRows(area, Cell{CodePages::toUnicode(outputCodePage_, character), attribute});
  }
}

void MemoryConsoleHost::scrollRectangle(const CellRectangle& scroll, const CellRectangle& clip,
                                        CellPosition destination, uint8_t fillCharacter,
                                        uint16_t fillAttribute) {
  if (!console_) return;
  screen_.scroll(scroll, clip, destination,
                 Cell{CodePages::toUnicode(outputCodePage_, fillCharacter), fillAttribute});
}

// As on Windows, a cursor placed outside the visible window brings the window to it.
void MemoryConsoleHost::setCursorPosition(CellPosition cell) {
  // A position outside the buffer is ignored as a whole: neither the cursor nor the window moves.
  if (!console_ || !screen_.contains(cell.row, cell.column)) return;
  cursor_ = cell;
  followCursor();
}

void MemoryConsoleHost::followCursor() {
  // The edges are inclusive, so these are one less than the counts of columns and rows. They are
  // taken before any edge moves, which keeps the window's size. With rows 0 to 24 visible and the
  // cursor at row 30, height is 24, top becomes 30 - 24 = 6 and bottom 30.
  const int width = window_.right - window_.left;
  const int height = window_.bottom - window_.top;
  if (cursor_.column < window_.left) window_.left = cursor_.column;
  if (cursor_.column > window_.right) window_.left = static_cast<int16_t>(cursor_.column - width);
  if (cursor_.row < window_.top) window_.top = cursor_.row;
  if (cursor_.row > window_.bottom) window_.top = static_cast<int16_t>(cursor_.row - height);
  window_.right = static_cast<int16_t>(window_.left + width);
  window_.bottom = static_cast<int16_t>(window_.top + height);
}

void MemoryConsoleHost::setOutputCodePage(uint32_t codePage) {
  // Cells already written hold Unicode and do not change; only later writes use the new page.
  // Setting the page already in force is logged too.
  outputCodePage_ = codePage;
  codePageChanges_.push_back(codePage);
}

// ---- ConsoleHost: input ----

// A device that looks again and again without pausing would spin for ever; it ends the test.
uint32_t MemoryConsoleHost::pendingInputEvents() {
  // An event behind idle polls counts as no event yet. Looking does not use up an idle poll, only
  // pause() does, so a loop that looks without pausing gets 0 each time until the 1000th such look
  // throws.
  if (input_.empty() || input_.front().idlePolls > 0) {
    if (++emptyLooksWithoutPause_ >= kPausesBeforeExhausted) throw InputExhausted();
    return 0;
  }
  // This is the length of the whole queue, including later events that have idle polls of their
  // own still to wait out.
  return static_cast<uint32_t>(input_.size());
}

bool MemoryConsoleHost::readInputEvent(InputEvent& event) {
  // Logged before the queue is checked, so a read that finds nothing leaves an entry as well. Such
  // a read returns false and does not touch the event.
  codePagesWhileReading_.push_back(outputCodePage_);
  if (input_.empty() || input_.front().idlePolls > 0) return false;
  event = input_.front().event;
  input_.pop_front();
  pausesOnEmptyQueue_ = 0;
  return true;
}

bool MemoryConsoleHost::strokeAt(size_t index) const {
  if (index + 1 >= input_.size()) return false;
  const ScriptedEvent& press = input_[index];
  const ScriptedEvent& release = input_[index + 1];
  if (press.idlePolls > 0 || release.idlePolls > 0 || press.event.type != InputEvent::Type::Key ||
      release.event.type != InputEvent::Type::Key || !press.event.key.keyDown) {
    return false;
  }
  KeyEvent released = press.event.key;
  released.keyDown = false;
  return release.event.key == released;
}

ConsoleHost::Keys MemoryConsoleHost::takeKeys(InputEvent* events, uint32_t capacity, uint8_t* text,
                                              uint32_t textCapacity) {
  if (!groupsKeys_) return ConsoleHost::takeKeys(events, capacity, text, textCapacity);
  if (pendingInputEvents() == 0) return {};
  codePagesWhileReading_.push_back(outputCodePage_);
  pausesOnEmptyQueue_ = 0;
  Keys taken;
  const auto textAtHead = [this] {
    return strokeAt(0) && typesItsCharacter(input_.front().event.key);
  };
  while (taken.events < capacity && !input_.empty() && input_.front().idlePolls == 0 &&
         !textAtHead()) {
    InputEvent& event = events[taken.events++];
    event = input_.front().event;
    if (strokeAt(0)) {
      event.type = InputEvent::Type::KeyStroke;
      input_.pop_front();
    }
    input_.pop_front();
  }
  if (taken.events == capacity) return taken;
  while (taken.textBytes < textCapacity && textAtHead()) {
    text[taken.textBytes++] = input_.front().event.key.character;
    input_.erase(input_.begin(), input_.begin() + 2);
  }
  return taken;
}

void MemoryConsoleHost::addControlHandler(ConsoleControlHandler handler) {
  controlHandlers_.push_back(handler);
}

void MemoryConsoleHost::pause() {
  ++pauseCount_;
  emptyLooksWithoutPause_ = 0;
  codePagesWhileReading_.push_back(outputCodePage_);
  // While anything is queued, a pause only shortens the wait of the front event: with idlePolls at
  // 2, the event can be read after two pauses. These pauses do not count towards exhaustion.
  if (!input_.empty()) {
    if (input_.front().idlePolls > 0) --input_.front().idlePolls;
    return;
  }
  // The count runs from the last event read; queueing a new event does not restart it.
  if (++pausesOnEmptyQueue_ >= kPausesBeforeExhausted) throw InputExhausted();
}

// ---- What the user does ----

void MemoryConsoleHost::setCell(int row, int column, char32_t character, uint16_t attribute) {
  if (!screen_.contains(row, column)) throw std::out_of_range("cell outside the screen buffer");
  screen_.set(row, column, {character, attribute});
}

void MemoryConsoleHost::setText(int row, int column, std::string_view utf8, uint16_t attribute) {
  // Each code point takes one cell. Text that runs past the right edge throws from setCell, after
  // the cells before the edge have been set.
  for (const char32_t character : CodePages::fromUtf8(utf8)) {
    setCell(row, column++, character, attribute);
  }
}

// ---- The keyboard ----

void MemoryConsoleHost::queueEvent(const InputEvent& event) {
  // The idle time gathered so far goes to this one event. When a helper queues several events,
  // such as Shift and then a letter, only the first waits and the others can be read right after
  // it.
  input_.push_back({idleBeforeNext_, event});
  idleBeforeNext_ = 0;
}

void MemoryConsoleHost::queueIdle(int polls) {
  // Calls add up: queueIdle(2) and then queueIdle(3) put five idle polls before the next event.
  idleBeforeNext_ += polls;
}

void MemoryConsoleHost::queueKey(bool keyDown, uint16_t virtualKey, uint16_t scanCode,
                                 uint8_t character, uint32_t state) {
  KeyEvent key;
  key.keyDown = keyDown;
  key.virtualKeyCode = virtualKey;
  key.virtualScanCode = scanCode;
  key.character = character;
  key.controlKeyState = state;
  queueKeyEvent(key);
}

// Shift, then Ctrl, then Alt go down before the key and come up after it, in reverse order. The
// key's press and release both carry its character, as the console reports them.
void MemoryConsoleHost::pressWithModifiers(uint16_t virtualKey, uint16_t scanCode,
                                           uint8_t character, uint32_t modifiers,
                                           uint32_t keyFlags) {
  struct Modifier {
    uint32_t flag;
    uint16_t virtualKey;
    uint16_t scanCode;
    uint32_t keyFlags;
  };
  const Modifier held[] = {
      {ControlKey::kShift, VirtualKey::kShift, ScanCode::kShift, 0},
      {ControlKey::kLeftCtrl, VirtualKey::kControl, ScanCode::kControl, 0},
      {ControlKey::kRightCtrl, VirtualKey::kControl, ScanCode::kControl, ControlKey::kEnhancedKey},
      {ControlKey::kLeftAlt, VirtualKey::kMenu, ScanCode::kAlt, 0},
      {ControlKey::kRightAlt, VirtualKey::kMenu, ScanCode::kAlt, ControlKey::kEnhancedKey},
  };
  uint32_t state =
      modifiers & (ControlKey::kNumLock | ControlKey::kCapsLock | ControlKey::kScrollLock);
  for (const Modifier& modifier : held) {
    if ((modifiers & modifier.flag) == 0) continue;
    state |= modifier.flag;
    queueKey(true, modifier.virtualKey, modifier.scanCode, 0, state | modifier.keyFlags);
  }
  KeyEvent key;
  key.virtualKeyCode = virtualKey;
  key.virtualScanCode = scanCode;
  key.character = character;
  key.controlKeyState = state | keyFlags;
  for (const bool down : {true, false}) {
    InputEvent event;
    event.type = InputEvent::Type::Key;
    event.key = key;
    event.key.keyDown = down;
    queueEvent(event);
  }
  for (auto it = std::rbegin(held); it != std::rend(held); ++it) {
    if ((modifiers & it->flag) == 0) continue;
    state &= ~it->flag;
    queueKey(false, it->virtualKey, it->scanCode, 0, state | it->keyFlags);
  }
}

void MemoryConsoleHost::typeText(std::string_view utf8) {
  for (const char32_t character : CodePages::fromUtf8(utf8)) {
    const uint8_t byte = CodePages::toWindows1251(character);
    // Space goes through its named key, so its codes come from reportOf and not from the layout
    // table.
    if (character == U' ') {
      pressKey(Key::Space);
      continue;
    }
    // The layout supplies the key and whether Shift is needed, while the character sent is the
    // Windows-1251 byte found above.
    const KeyboardLayout::Key stroke = KeyboardLayout::typing(character);
    // A character no key of the layout gives arrives on its own, without a key.
    pressWithModifiers(stroke.virtualKey, stroke.scanCode, byte,
                       stroke.shift ? ControlKey::kShift : 0, 0);
  }
}

void MemoryConsoleHost::pressKey(Key key, uint32_t modifiers) {
  const KeyReport report = reportOf(key, modifiers);
  const uint32_t own = flagOfModifierKey(key);
  const uint32_t keyFlags = report.enhanced ? ControlKey::kEnhancedKey : 0;
  // This path keeps a modifier key out of pressWithModifiers, which would report the same flags on
  // its press and its release.
  if (own != 0) {
    // A modifier alone: its own flag is set while it is down.
    const uint32_t state = modifiers | own;
    queueKey(true, report.virtualKey, report.scanCode, 0, state | keyFlags);
    // The release drops the key's own flag and keeps the others: Shift pressed with kNumLock goes
    // down with both flags and comes up with kNumLock alone.
    queueKey(false, report.virtualKey, report.scanCode, 0, modifiers | keyFlags);
    return;
  }
  // Lock keys come this way and switch nothing on: no lock state is remembered between calls, so
  // each call must pass the lock flags it wants.
  pressWithModifiers(report.virtualKey, report.scanCode, report.character, modifiers, keyFlags);
}

void MemoryConsoleHost::pressCtrlLetter(char letter) {
  // Clearing bit 0x20 makes a lower-case letter upper-case ('c', 0x63, becomes 'C', 0x43) and
  // leaves a capital alone. Characters that are not letters stay outside A to Z and are refused
  // below.
  const char label = static_cast<char>(letter & ~0x20);
  const KeyboardLayout::Key cap = KeyboardLayout::labelled(label);
  if (cap.virtualKey == 0 || label < 'A' || label > 'Z')
    throw std::invalid_argument("not a letter");
  // Both cases of a letter give the same byte: 'c' and 'C' both send 3.
  pressWithModifiers(cap.virtualKey, cap.scanCode, static_cast<uint8_t>(label - 'A' + 1),
                     ControlKey::kLeftCtrl, 0);
}

void MemoryConsoleHost::pressLeftAltLetter(char letter) {
  const char label = static_cast<char>(letter & ~0x20);
  const KeyboardLayout::Key cap = KeyboardLayout::labelled(label);
  if (cap.virtualKey == 0 || label < 'A' || label > 'Z')
    throw std::invalid_argument("not a letter");
  // The letter is sent in the case it was given, and no Shift is pressed for a capital; only the
  // key lookup uses the upper-case label.
  pressWithModifiers(cap.virtualKey, cap.scanCode, static_cast<uint8_t>(letter),
                     ControlKey::kLeftAlt, 0);
}

void MemoryConsoleHost::pressAltGrLetter(char letter, uint8_t character) {
  const char label = static_cast<char>(letter & ~0x20);
  const KeyboardLayout::Key cap = KeyboardLayout::labelled(label);
  if (cap.virtualKey == 0 || label < 'A' || label > 'Z')
    throw std::invalid_argument("not a letter");
  // With both flags set, pressWithModifiers presses left Ctrl and then right Alt, and releases
  // them the other way round. The caller's byte goes out untranslated.
  pressWithModifiers(cap.virtualKey, cap.scanCode, character,
                     ControlKey::kLeftCtrl | ControlKey::kRightAlt, 0);
}

void MemoryConsoleHost::typeAltCode(std::string_view digits, AltDigitKeys keys) {
  const uint32_t lock = keys == AltDigitKeys::KeypadNumLockOn ? ControlKey::kNumLock : 0;
  const uint32_t held = ControlKey::kLeftAlt | lock;
  queueKey(true, VirtualKey::kMenu, ScanCode::kAlt, 0, held);
  unsigned code = 0;
  for (const char digitCharacter : digits) {
    const int digit = digitCharacter - '0';
    if (digit < 0 || digit > 9) throw std::invalid_argument("not a digit");
    // Reducing at each digit gives the same result as reducing once at the end, and a long code
    // cannot overflow. For "1040" the steps are 1, 10, 104 and 1040 % 256 = 16.
    code = (code * 10 + digit) % 256;
    uint16_t virtualKey = kKeypadNavigation[digit];
    uint32_t keyFlags = 0;
    // The three ways share the scan code and differ in the rest. Digit 7 comes as kNumpad0 + 7
    // with Num Lock on, as a plain kHome with it off, and as an enhanced kHome from the cursor
    // block.
    if (keys == AltDigitKeys::KeypadNumLockOn) {
      virtualKey = static_cast<uint16_t>(VirtualKey::kNumpad0 + digit);
    } else if (keys == AltDigitKeys::CursorBlock && digit != 5) {
      keyFlags = ControlKey::kEnhancedKey;
    }
    queueKey(true, virtualKey, ScanCode::kKeypadDigit[digit], 0, held | keyFlags);
    queueKey(false, virtualKey, ScanCode::kKeypadDigit[digit], 0, held | keyFlags);
  }
  // The digits themselves carried the character 0, so the code arrives only here. kLeftAlt is
  // already gone from the state, while Num Lock stays if it was on. With no digits the release
  // carries 0.
  queueKey(false, VirtualKey::kMenu, ScanCode::kAlt, static_cast<uint8_t>(code), lock);
}

// ---- Reading the screen back ----

const MemoryConsoleHost::Cell& MemoryConsoleHost::cellAt(int row, int column) const {
  if (!screen_.contains(row, column)) throw std::out_of_range("cell outside the screen buffer");
  return screen_.at(row, column);
}

std::string MemoryConsoleHost::rowText(int row) const {
  return rowText(row, 0, screen_.columns() - 1);
}

// Both ends are inclusive, and `first` beyond `last` gives an empty string. A column outside the
// buffer throws from cellAt. The string can have more bytes than the row has columns, since other
// than ASCII characters take several bytes.
std::string MemoryConsoleHost::rowText(int row, int first, int last) const {
  std::string text;
  for (int column = first; column <= last; ++column) {
    CodePages::appendUtf8(text, cellAt(row, column).character);
  }
  return text;
}

std::vector<std::string> MemoryConsoleHost::bufferRows() const {
  std::vector<std::string> rows;
  for (int row = 0; row < screen_.rows(); ++row) rows.push_back(rowText(row));
  return rows;
}

std::vector<std::string> MemoryConsoleHost::windowRows() const {
  std::vector<std::string> rows;
  // The window's edges are inclusive. A window that moveWindow placed partly outside the buffer
  // makes cellAt throw here.
  for (int row = window_.top; row <= window_.bottom; ++row) {
    rows.push_back(rowText(row, window_.left, window_.right));
  }
  return rows;
}

std::vector<std::string> MemoryConsoleHost::windowLines() const {
  std::vector<std::string> lines = windowRows();
  // For a line of spaces only, the search gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased. "ab  " finds index 1 and is cut from 2 on. Blank lines stay in the result as empty
  // strings, so the indices still match the window's rows.
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

std::vector<uint16_t> MemoryConsoleHost::rowAttributes(int row) const {
  std::vector<uint16_t> attributes;
  for (int column = 0; column < screen_.columns(); ++column) {
    attributes.push_back(attributeAt(row, column));
  }
  return attributes;
}
