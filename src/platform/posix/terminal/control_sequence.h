#pragma once

// A control sequence as the key decoder reads it (ECMA-48): after its introducer, an optional
// private marker ("<", "=", ">" or "?"), parameters, intermediate bytes (0x20 to 0x2F) and a
// final byte (0x40 to 0x7E). The parameters are fields separated by ";", each of numbers
// separated by ":" (kitty's sub-fields); an empty number is 0. Every dialect reads its fields
// from here: the classic keys, kitty's keyboard protocol, xterm's modifyOtherKeys. Nothing is
// allocated: a sequence with more fields or numbers than are kept is marked broken.

#include <cstddef>
#include <cstdint>

#include "key_table.h"

struct ControlSequence {
  static constexpr size_t kMaxFields = 4;
  static constexpr size_t kMaxNumbers = 16;  // in one field
  static constexpr uint32_t kLargestNumber = 0x1000000;

  KeyTable::Introducer introducer = KeyTable::Introducer::Csi;
  uint8_t marker = 0;        // the private marker; 0 for none
  uint8_t intermediate = 0;  // the last intermediate byte; 0 for none
  uint8_t final = 0;
  bool subFields = false;  // some field has more than one number
  bool broken = false;     // not read whole: too many fields or numbers, or bytes out of order
  uint8_t fieldCount = 1;
  uint8_t length = 0;  // parameter and intermediate bytes so far
  uint8_t numberCount[kMaxFields] = {};
  uint32_t numbers[kMaxFields][kMaxNumbers] = {};

  void start(KeyTable::Introducer from) {
    introducer = from;
    marker = intermediate = final = 0;
    subFields = broken = false;
    fieldCount = 1;
    length = 0;
    numberCount[0] = 1;
    numbers[0][0] = 0;
  }

  // Takes a parameter (0x30 to 0x3F) or intermediate (0x20 to 0x2F) byte; false for any other.
  bool add(uint8_t byte) {
    if (byte < 0x20 || byte > 0x3F) return false;
    if (length < 0xFF) ++length;
    if (byte <= 0x2F) {
      intermediate = byte;
      return true;
    }
    if (intermediate != 0) broken = true;  // parameters come before the intermediates
    if (byte <= '9') {
      uint32_t& value = current();
      if (value < kLargestNumber) value = value * 10 + (byte - '0');
    } else if (byte == ';') {
      if (fieldCount == kMaxFields) {
        broken = true;
      } else {
        numberCount[fieldCount] = 1;
        numbers[fieldCount][0] = 0;
        ++fieldCount;
      }
    } else if (byte == ':') {
      uint8_t& count = numberCount[fieldCount - 1];
      subFields = true;
      if (count == kMaxNumbers) {
        broken = true;
      } else {
        numbers[fieldCount - 1][count++] = 0;
      }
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
  bool plain() const { return !broken && marker == 0 && intermediate == 0 && !subFields; }

  size_t fields() const { return fieldCount; }
  size_t numbersIn(size_t field) const { return field < fieldCount ? numberCount[field] : 0; }
  // The number at `index` of a field; 0 where there is none.
  uint32_t number(size_t field, size_t index = 0) const {
    return index < numbersIn(field) ? numbers[field][index] : 0;
  }

 private:
  uint32_t& current() { return numbers[fieldCount - 1][numberCount[fieldCount - 1] - 1]; }
};
