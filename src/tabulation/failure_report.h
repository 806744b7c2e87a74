#pragma once

// The report of a trapped arithmetic fault, written to standard error:
//
//   Runtime error 208 at $0000123A
//     $0000123A
//     $00001510          one line per caller, innermost first
//   (empty line)
//
// Every line ends in CR LF and goes out at once; when a write fails, the rest is dropped.

#include "console/text_stream.h"
#include "tabulation/failure_record.h"

void writeFailureReport(const FailureRecord& failure, TextOutput& error);
