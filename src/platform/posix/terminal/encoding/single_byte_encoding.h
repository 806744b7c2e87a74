#pragma once

// The single-byte encodings of a terminal that the host converts by tables of its own: ASCII
// (the C locale's), the Cyrillic ones (KOI8-R, KOI8-U, ISO-8859-5, CP866, CP1251) and the
// Western ones the console's code pages already have (ISO-8859-1, CP1252, CP437). Each is ASCII
// below 0x80, with a table of 128 characters above.
//
// They need nothing of the C library: a statically linked program's iconv loads its
// converters from the system at run time, and only from the very C library it was built with.
// Encodings not here (multibyte ones, stateful ones, other scripts) still go through iconv.

#include <string_view>

#include "cells/single_byte_page.h"

namespace SingleByteEncoding {

// The encoding a codeset name stands for, or nullptr when it is none of these. Case, '-', '_'
// and '.' do not count: "KOI8-R", "koi8r" and "ANSI_X3.4-1968" are all known. CP1251, CP866,
// CP437 and CP1252 are the console's own code pages (cells/code_page.h).
const SingleBytePage* named(std::string_view codeset);

}  // namespace SingleByteEncoding
