#pragma once

// A control sequence as the key decoder reads it (ECMA-48): after its introducer, an optional
// private marker ("<", "=", ">" or "?"), parameters, intermediate bytes (0x20 to 0x2F) and a
// final byte (0x40 to 0x7E). The parameters are fields separated by ";", each of numbers
// separated by ":" (kitty's sub-fields); an empty number is 0. Every dialect reads its fields
// from here: the classic keys, kitty's keyboard protocol, xterm's modifyOtherKeys. Nothing is
// allocated: a sequence with more fields than are kept is marked broken; the numbers past the
// room for them are dropped and the sequence marked clipped (kitty's text field may be long).

#include <cstddef>
#include <cstdint>

#include "input/key_table.h"

struct ControlSequence {
  static constexpr size_t kMaxFields = 4;
  // The numbers of all fields together: room for a text field as long as the longest line.
  static constexpr size_t kMaxNumbers = 320;
  static constexpr uint32_t kLargestNumber = 0x1000000;
  static constexpr uint32_t kLengthCap = 0x1000000;  // counted no further

  KeyTable::Introducer introducer = KeyTable::Introducer::Csi;
  uint8_t marker = 0;        // the private marker; 0 for none
  uint8_t intermediate = 0;  // the last intermediate byte; 0 for none
  uint8_t final = 0;
  bool subFields = false;  // some field has more than one number
  bool broken = false;     // not read whole: too many fields, or bytes out of order
  bool clipped = false;    // numbers were dropped past kMaxNumbers
  uint8_t fieldCount = 1;
  uint32_t length = 0;                    // parameter and intermediate bytes so far
  uint16_t firstNumber[kMaxFields] = {};  // where each field's numbers begin in numbers_
  uint16_t numberCount = 0;               // numbers kept, of all fields

  void start(KeyTable::Introducer from) {
    introducer = from;
    marker = intermediate = final = 0;
    subFields = broken = clipped = false;
    fieldCount = 1;
    length = 0;
    firstNumber[0] = 0;
    numberCount = 0;
    newNumber();
  }

  // Takes a parameter (0x30 to 0x3F) or intermediate (0x20 to 0x2F) byte; false for any other.
  bool add(uint8_t byte) {
    if (byte < 0x20 || byte > 0x3F) return false;
    if (length < kLengthCap) ++length;
    if (byte <= 0x2F) {
      intermediate = byte;
      return true;
    }
    if (intermediate != 0) broken = true;  // parameters come before the intermediates
    if (byte <= '9') {
      if (clipped) return true;
      uint32_t& value = numbers_[numberCount - 1];
      if (value < kLargestNumber) value = value * 10 + (byte - '0');
    } else if (byte == ';') {
      if (fieldCount == kMaxFields) {
        broken = true;
      } else {
        firstNumber[fieldCount++] = numberCount;
        newNumber();
      }
    } else if (byte == ':') {
      subFields = true;
      newNumber();
    } else if (length == 1) {
      marker = byte;
    } else {
      broken = true;  // a marker inside the parameters
    }
    return true;
  }

  // Digits only, one number at least: rxvt's Shift form, "Esc [ 2 $", ends in an intermediate.
  bool plainNumber() const {
    return length > 0 && !broken && marker == 0 && intermediate == 0 && fieldCount == 1 &&
           !subFields;
  }
  // Digits and ";" only, no marker and no intermediate: the classic forms.
  bool plain() const {
    return !broken && !clipped && marker == 0 && intermediate == 0 && !subFields;
  }

  size_t fields() const { return fieldCount; }
  size_t numbersIn(size_t field) const {
    if (field >= fieldCount) return 0;
    const size_t end = field + 1 < fieldCount ? firstNumber[field + 1] : numberCount;
    return end - firstNumber[field];
  }
  // The number at `index` of a field; 0 where there is none.
  uint32_t number(size_t field, size_t index = 0) const {
    return index < numbersIn(field) ? numbers_[firstNumber[field] + index] : 0;
  }

 private:
  void newNumber() {
    if (numberCount == kMaxNumbers) {
      clipped = true;
    } else if (!clipped) {
      numbers_[numberCount++] = 0;
    }
  }

  uint32_t numbers_[kMaxNumbers] = {};
};
