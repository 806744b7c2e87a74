#pragma once

// The program's standard text streams and its console device. The entry opens the streams,
// binds standard error to the platform's error handle and lets the console device bind
// standard output and input to itself when it opens.

#include "console/console_device.h"
#include "console/text_stream.h"

extern TextInput standardInput;
extern TextOutput standardOutput;
extern TextOutput standardError;
extern ConsoleDevice* console;  // the open console device
