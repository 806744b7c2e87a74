#pragma once

// The program's standard text streams and its console device. The entry opens the streams,
// binds standard error to the platform's error handle and lets the console device bind
// standard output and input to itself when it opens.

#include "console/console_device.h"
#include "console/text_stream.h"

extern TextInput standardInput;
extern TextOutput standardOutput;
extern TextOutput standardError;
// The open console device, set by the entry before the run. A global on purpose, as the run's
// own variables are: the run takes no arguments, and clears the window through it.
extern ConsoleDevice* console;
