// What the program `tavrel` runs, kept in the application's library so that the program itself
// is one line: answers --help and --version without a window, or starts the window and runs
// what the command line asks for. Returns the exit status.
#pragma once

int RunTavrel(int argc, char** argv);
