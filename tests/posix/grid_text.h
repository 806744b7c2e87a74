#pragma once

// The rows of a screen buffer as UTF-8 text, for tests that compare screens.

#include <string>
#include <vector>

#include "cells/screen_buffer.h"
#include "encoding/terminal_encoding.h"
#include "posix/encoded.h"

inline std::vector<std::string> gridText(const ScreenBuffer& grid) {
  TerminalEncoding utf8("UTF-8");
  std::vector<std::string> rows;
  for (int row = 0; row < grid.rows(); ++row) {
    std::string text;
    for (int column = 0; column < grid.columns(); ++column) {
      appendEncoded(utf8, grid.at(row, column).character, text);
    }
    rows.push_back(text);
  }
  return rows;
}

// Writes UTF-8 text into a row from `column` on, one character a cell.
inline void putText(ScreenBuffer& grid, int row, int column, std::u32string_view text,
                    uint16_t attribute = 0x07) {
  for (const char32_t c : text) {
    const CellPosition cell{static_cast<int16_t>(column++), static_cast<int16_t>(row)};
    grid.setCharacter(cell, c);
    grid.setAttribute(cell, attribute);
  }
}
