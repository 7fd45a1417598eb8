// The catchable signals that end a program — hang-up, quit, terminate and
// interrupt — take the clean quit path instead, whose last step commits the
// settings store. Their handler only records the signal and writes one byte
// to a pipe (both async-signal-safe); the front ends watch that pipe.
#pragma once

// Installs the handlers; once, at the start of main.
void InstallQuitSignals();
// The signal that asked to quit, or 0.
int QuitSignal();
// Becomes readable once a quit signal has arrived; -1 before installation.
int QuitSignalFd();
