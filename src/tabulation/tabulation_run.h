#pragma once

// The whole logic of the program: prints the given data, tabulates u over x, keeps the running
// minimum Umin, prints the answer and a prompt, and waits for one line of input.
// Called once, after the console device is open.
void TabulationRun();
