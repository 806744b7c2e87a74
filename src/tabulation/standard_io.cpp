/*
 * Holds the one definition of each stream and the console pointer.
 */
#include "tabulation/standard_io.h"

TextInput standardInput;
TextOutput standardOutput;
TextOutput standardError;
ConsoleDevice* console = nullptr;
