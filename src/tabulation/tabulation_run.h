#pragma once

// The whole logic of the program: prints the given data, tabulates u over x, keeps the running
// minimum Umin, prints the answer and a prompt, and waits for one line of input.
// Called once, after the console device is open. It keeps a frame of its own even when the
// program is optimised as a whole: a fault in its arithmetic is reported with the entry as its
// one caller.
[[gnu::noinline]] void TabulationRun();
